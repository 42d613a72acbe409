#include "AurvelProcessor.h"

namespace aurvel
{

void AurvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty ("preset", getCurrentPresetName(), nullptr);
    state.setProperty ("program", currentProgram.load(), nullptr);
    state.setProperty ("locks", tabLocks.load(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AurvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("AURVEL"))
        return;
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    ++stateLoadCount;
    takeParameterSnapshot();
    programRestored = true;
    hearMode.exchange (Processed);
}

} // namespace aurvel
