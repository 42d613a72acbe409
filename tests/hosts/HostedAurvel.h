#pragma once

// The built Aurvel.vst3, loaded as a host that has just started would load it, and the host calls
// the hosting tests make of it.

#include <BundleLoader.h>
#include <MessageLoop.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace aurvel::hosted
{

using bundles::findParameter;
using bundles::LoadedPlugin;
using bundles::processInBlocks;

// The bundle the build made; the test never links the plug-in's own code.
juce::File bundle();

// What the VST3 format finds in the bundle.
juce::OwnedArray<juce::PluginDescription> scanBundle();

// A new instance of the bundle's first class, from a format object of its own; empty if it failed
// (the failure is reported to the test).
LoadedPlugin createInstance (double sampleRate = 48000.0, int blockSize = 512);

// Sets a parameter from its plain value, through the text the plug-in parses.
void setPlainValue (juce::AudioProcessorParameter& parameter, const juce::String& text);

// The plug-in answers some host calls on its own message thread, so its effects arrive a little later.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    return messageloop::pumpUntil (condition, timeoutMs);
}

// Prepares the instance and waits until the plug-in's latency has reached the host, which it
// tells once it has been activated; returns the latency the host then reports.
int prepareAndWaitForLatency (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int expected);

} // namespace aurvel::hosted
