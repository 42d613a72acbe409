/*
 * Reads a saved state from a file after checking its form, and stages a processor's current state
 * for writing.
 */
#include "SavedState.h"

#include "CliError.h"
#include "FileNames.h"
#include "FileReading.h"
#include "Platform.h"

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

    // The XML is parsed only for the check; the caller gets the file's bytes unchanged. The cast
    // relies on the size limit, since 1 << 20 = 1,048,576 fits an int.
    const auto xml = readXmlFromStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("AURVEL"))
        throw CliError (quotedPath (file) + " is not a saved Aurvel state");
    return block;
}

void stageSavedState (OutputSet& outputs, AurvelProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    outputs.stage (file).writeWhole (block.getData(), block.getSize());
}

} // namespace aurvel::cli
