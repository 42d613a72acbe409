#pragma once

// Loads the built Aurvel.vst3 through the framework's VST3 hosting, as a host would.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace aurvel::hosted
{

// The bundle the build made; the test never links the plug-in's own code.
juce::File bundle();

// What the VST3 format finds in the bundle.
juce::OwnedArray<juce::PluginDescription> scanBundle();

// A new instance of the bundle's first class, or nullptr (the failure is reported to the test).
std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

// The hosted parameter with this host-visible name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets a parameter from its plain value, through the text the plug-in parses.
void setPlainValue (juce::AudioProcessorParameter& parameter, const juce::String& text);

// The plug-in answers some host calls on its own message thread, so its effects arrive a little later.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

// Prepares the instance and waits until the plug-in's latency has reached the host, which it
// tells once it has been activated; returns the latency the host then reports.
int prepareAndWaitForLatency (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int expected);

// Runs the whole buffer through the instance in blocks of at most blockSize samples.
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize);

} // namespace aurvel::hosted
