#include "StagedFile.h"

#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"
#include "SystemErrors.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace aurvel::cli
{
namespace
{
// Room for every file a batch stages at once; the paths are read by the signal handler, which may not allocate.
constexpr int maxStaged = 64;
constexpr size_t maxPathBytes = 4096;
char stagedPaths[maxStaged][maxPathBytes];
std::atomic<bool> slotUsed[maxStaged];
std::atomic<int> children[maxStaged];

int claimSlot (const juce::File& file)
{
    const auto path = nativeBytesFromName (file.getFullPathName());
    if (path.size() >= maxPathBytes)
        return -1;
    for (int i = 0; i < maxStaged; ++i)
    {
        bool expected = false;
        if (slotUsed[i].load() || !slotUsed[i].compare_exchange_strong (expected, true))
            continue;
        std::strcpy (stagedPaths[i], path.c_str());
        std::atomic_signal_fence (std::memory_order_seq_cst);
        return i;
    }
    return -1;
}

void releaseSlot (int slot)
{
    if (slot >= 0)
        slotUsed[slot].store (false);
}

extern "C" void removeStagedAndStop (int signalNumber)
{
    for (auto& child : children)
        if (const int processId = child.load(); processId > 0)
            platform::stopChild (processId, signalNumber);
    for (int i = 0; i < maxStaged; ++i)
        if (slotUsed[i].load())
            platform::removeFileInHandler (stagedPaths[i]);
    platform::endAsSignalWould (signalNumber);
}

} // namespace

juce::String stagedNameStart (const juce::File& target)
{
    return "." + target.getFileName() + ".part-";
}

StagedFile::StagedFile (const juce::File& file) : target (file)
{
    const auto stem = stagedNameStart (target) + juce::String::toHexString (juce::Random().nextInt64());
    temporary = target.getSiblingFile (stem);
    slot = claimSlot (temporary);
}

StagedFile::~StagedFile()
{
    if (!committed)
        platform::removeFile (temporary);
    releaseSlot (slot);
}

void StagedFile::writeWhole (const void* data, size_t numBytes)
{
    const int descriptor = platform::createNewFile (temporary);
    if (descriptor < 0)
        throw CliError (quotedPath (target) + " cannot be written: " + describeOpenFailure (errno));
    const auto* bytes = static_cast<const char*> (data);
    for (size_t done = 0; done < numBytes;)
    {
        const long count = platform::writeSome (descriptor, bytes + done, numBytes - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            const int error = count < 0 ? errno : ENOSPC;
            platform::closeFile (descriptor);
            throw CliError (quotedPath (target) + " could not be written: " + describeWriteFailure (error));
        }
        done += (size_t) count;
    }
    if (!platform::closeFile (descriptor))
        throw CliError (quotedPath (target) + " could not be written to the end: " + describeWriteFailure (errno));
}

void StagedFile::commit()
{
    // The data is on the disk before the name points at it, so a crash cannot leave a short file named as the result.
    if (!platform::flushToDisk (temporary))
        throw CliError (quotedPath (target) + " could not be written to the disk");
    if (const auto why = platform::replaceFile (temporary, target); !why.empty())
        throw CliError (quotedPath (target) + " could not be replaced: " + why);
    committed = true;
}

void watchChild (int processId)
{
    for (auto& child : children)
    {
        int expected = 0;
        if (child.compare_exchange_strong (expected, processId))
            return;
    }
}

void forgetChild (int processId)
{
    for (auto& child : children)
    {
        int expected = processId;
        child.compare_exchange_strong (expected, 0);
    }
}

void installSignalCleanup()
{
    // A reader that goes away makes the write fail with an error, so the command can clean up and say so.
    platform::catchStopSignals (removeStagedAndStop);
}

} // namespace aurvel::cli
