#include "OutputSet.h"

#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"
#include "SystemErrors.h"

#include <cerrno>

namespace aurvel::cli
{
namespace
{
// What stands at a target now, for the check before any work and again just before the rename.
void refuseUnlessRegular (const juce::File& file, const std::string& what)
{
#if JUCE_WINDOWS // elsewhere those are ordinary names
    if (isWindowsDeviceName (file.getFileName()))
        throw usageError (quotedPath (file) + " is a device name on Windows; " + what + " names a regular file");
#endif
    const auto kind = platform::outputKindOf (file);
    if (kind == platform::OutputKind::folder)
        throw CliError (quotedPath (file) + " is a folder; " + what + " names a file");
    if (kind == platform::OutputKind::somethingElse)
        throw usageError (quotedPath (file) + " is not a regular file; " + what + " names a regular file or a new one");
}

// A second name that keeps an earlier version while the new one is renamed over it.
struct Replaced
{
    StagedFile* file = nullptr;
    bool existed = false;
    juce::File keptEarlier; // empty when there was no earlier version or it could not be kept
};
} // namespace

bool isWindowsDeviceName (const juce::String& fileName)
{
    // Windows ignores the extension and trailing spaces and dots, and the case.
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

juce::File checkOutputFile (const juce::File& file, const std::string& what)
{
    refuseUnlessRegular (file, what);
    if (platform::kindOf (file.getParentDirectory()) != platform::FileKind::folder)
        throw CliError (quotedPath (file) + ": the folder " + quotedPath (file.getParentDirectory()) +
                        " does not exist");
    // The link stays and the file it names is replaced, so every name for it shows the new result.
    const auto written =
        platform::outputKindOf (file) == platform::OutputKind::linkToRegularFile ? platform::followLinks (file) : file;

    // A folder that takes no new file (read-only, no permission) is found now rather than after the work.
    const auto probe = written.getSiblingFile (makeStagedName (written));
    const int descriptor = platform::createNewFile (probe);
    if (descriptor < 0)
        throw CliError (quotedPath (file) + " cannot be written: " + describeOpenFailure (errno));
    platform::closeFile (descriptor);
    platform::removeFile (probe);
    return written;
}

StagedFile& OutputSet::stage (const juce::File& target)
{
    staged.push_back (std::make_unique<StagedFile> (target));
    return *staged.back();
}

void OutputSet::commit()
{
    for (const auto& file : staged)
        file->flushToDisk();

    const StopSignalsWait renaming;
    std::vector<Replaced> done;
    const auto undo = [&done]
    {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            if (it->keptEarlier != juce::File())
                platform::replaceFile (it->keptEarlier, it->file->getTarget());
            else if (!it->existed)
                platform::removeFile (it->file->getTarget());
    };
    for (const auto& file : staged)
    {
        Replaced replaced{file.get(), false, {}};
        try
        {
            // Something put in the target's place since the check is refused now too.
            refuseUnlessRegular (file->getTarget(), "the output");
            replaced.existed = platform::outputKindOf (file->getTarget()) == platform::OutputKind::regularFile;
            if (replaced.existed)
            {
                platform::copyPermissions (file->getTarget(), file->getFile());
                replaced.keptEarlier = file->getTarget().getSiblingFile (makeStagedName (file->getTarget()));
                if (!platform::addName (file->getTarget(), replaced.keptEarlier))
                    replaced.keptEarlier = juce::File(); // a disk without links: this one cannot be undone
            }
            file->putInPlace();
        }
        catch (...)
        {
            if (replaced.keptEarlier != juce::File())
                platform::removeFile (replaced.keptEarlier);
            undo();
            throw;
        }
        done.push_back (replaced);
    }
    for (const auto& replaced : done)
        if (replaced.keptEarlier != juce::File())
            platform::removeFile (replaced.keptEarlier);
}

} // namespace aurvel::cli
