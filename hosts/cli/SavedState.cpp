#include "SavedState.h"

#include "CliError.h"

#include <AurvelProcessor.h>
#include <UntrustedXml.h>

namespace aurvel::cli
{
namespace
{
// A state this product writes is about a kilobyte; anything far larger is not one.
constexpr juce::int64 largestStateBytes = 1 << 20;

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}
} // namespace

juce::MemoryBlock readSavedState (const juce::File& file)
{
    if (!file.existsAsFile())
        throw CliError (quoted (file) + (file.isDirectory() ? " is a folder" : " does not exist"));
    if (file.getSize() > largestStateBytes)
        throw CliError (quoted (file) + " is too large to be a saved Aurvel state");

    juce::MemoryBlock block;
    if (!file.loadFileAsData (block))
        throw CliError (quoted (file) + " cannot be read");

    const auto xml = readXmlFromStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("AURVEL"))
        throw CliError (quoted (file) + " is not a saved Aurvel state");
    return block;
}

void stageSavedState (OutputSet& outputs, AurvelProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    outputs.stage (file).writeWhole (block.getData(), block.getSize());
}

} // namespace aurvel::cli
