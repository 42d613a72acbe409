#include "SavedState.h"

#include "CliError.h"
#include "FileNames.h"
#include "FileReading.h"
#include "Platform.h"
#include "StagedFile.h"

#include <AurvelProcessor.h>
#include <UntrustedXml.h>

namespace aurvel::cli
{
namespace
{
// A state this product writes is about a kilobyte; anything far larger is not one.
constexpr juce::int64 largestStateBytes = 1 << 20;

} // namespace

juce::MemoryBlock readSavedState (const juce::File& file)
{
    const auto block = readSmallRegularFile (file, largestStateBytes, "a saved Aurvel state");

    const auto xml = readXmlFromStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("AURVEL"))
        throw CliError (quotedPath (file) + " is not a saved Aurvel state");
    return block;
}

void writeSavedState (AurvelProcessor& processor, const juce::File& file)
{
    // Replacing the target through a temporary file would delete a folder in its place.
    if (platform::kindOf (file) == platform::FileKind::folder)
        throw CliError (quotedPath (file) + " is a folder");
    if (platform::kindOf (file.getParentDirectory()) != platform::FileKind::folder)
        throw CliError (quotedPath (file) + ": the folder " + quotedPath (file.getParentDirectory()) +
                        " does not exist");

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    StagedFile staged (file);
    staged.writeWhole (block.getData(), block.getSize());
    staged.commit();
}

} // namespace aurvel::cli
