#pragma once

// The built Aurvel bundles, loaded through the framework's VST3 and LV2 hosting as a host would.

#include <MessageLoop.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

namespace aurvel::battery
{

enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format format);

// The build's LV2 bundle.
std::string builtLv2Bundle();

// One hosted instance together with the format object that made it, which must outlive it.
class LoadedPlugin
{
public:
    LoadedPlugin() = default;
    LoadedPlugin (std::shared_ptr<juce::AudioPluginFormat> formatIn, std::unique_ptr<juce::AudioPluginInstance> in);
    LoadedPlugin (LoadedPlugin&&) noexcept = default;
    LoadedPlugin& operator= (LoadedPlugin&&) noexcept;
    ~LoadedPlugin();

    explicit operator bool() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance* operator->() const noexcept { return instance.get(); }
    juce::AudioPluginInstance& operator*() const noexcept { return *instance; }
    juce::AudioPluginInstance* get() const noexcept { return instance.get(); }

    void close();

private:
    std::shared_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// A new instance. A cold open makes a fresh format object and finds the plug-in again; a
// warm one reuses the format object that earlier opens made. Failures are reported to the test.
LoadedPlugin openPlugin (Format format, double sampleRate = 48000.0, int blockSize = 512, bool cold = false);

// What the format finds in the build's bundle.
juce::OwnedArray<juce::PluginDescription> describeBundle (Format format);

// Drops the shared format objects before the framework shuts down.
void releaseFormats();

// The seventeen parameters of the product, as the host lists them (the wrappers add their own).
juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance);

// One step of a parameter, normalised: from the host when it reports steps, else the product's own.
float normalisedStepOf (juce::AudioProcessorParameter& parameter);

// The hosted parameter with this host-visible name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

using messageloop::pumpMessages;
using messageloop::pumpUntil;

// Deletes the editor from a call that a posted call posts, running the loop until it has gone, so
// that no call posted to the editor by a window event is still waiting; false if it never went.
bool deleteBehindPostedCalls (std::unique_ptr<juce::AudioProcessorEditor>& editor, int timeoutMs = 20000);

// The same while the host keeps feeding blocks of silence: an LV2 host hears of the plug-in's own
// parameter changes only through its ports, which move only while it runs.
bool pumpWhileProcessingUntil (juce::AudioPluginInstance& instance, const std::function<bool()>& condition,
                               int timeoutMs);

// Prepares a stereo-in, stereo-out instance.
void prepare (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize);

// Runs the buffer through the instance in place, in blocks whose lengths nextBlock returns.
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                      const std::function<int()>& nextBlock);
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize);

// Gtest parameter names.
std::string formatTestName (const testing::TestParamInfo<Format>& info);

} // namespace aurvel::battery
