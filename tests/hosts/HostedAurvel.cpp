/*
 * Opens the built plug-in through the shared bundle loader, with the VST3 format and a cold start
 * fixed for scanning and loading alike. The other helpers act on an instance that is already open.
 */
#include "HostedAurvel.h"

namespace aurvel::hosted
{

juce::File bundle()
{
    return juce::File (bundles::builtVst3Bundle());
}

juce::OwnedArray<juce::PluginDescription> scanBundle()
{
    return bundles::describeBundle (bundles::Format::vst3, bundles::Start::cold);
}

LoadedPlugin createInstance (double sampleRate, int blockSize)
{
    return bundles::openPlugin (bundles::Format::vst3, sampleRate, blockSize, bundles::Start::cold);
}

void setPlainValue (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // The parameter turns the text into the normalised value that the host call takes.
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

int prepareAndWaitForLatency (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int expected)
{
    instance.prepareToPlay (sampleRate, blockSize);
    // The outcome of the wait is dropped on purpose: after a timeout the caller gets the latency
    // actually reported and can compare it.
    waitUntil ([&] { return instance.getLatencySamples() == expected; }, 2000);
    return instance.getLatencySamples();
}

} // namespace aurvel::hosted
