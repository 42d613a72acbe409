#pragma once

// The built Aurvel bundles, loaded through the framework's VST3 and LV2 hosting as a host would;
// the programs that use this never link the plug-in's own code.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

namespace aurvel::bundles
{

enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format format);

// Gtest parameter names.
std::string formatTestName (const testing::TestParamInfo<Format>& info);

// The build's bundles (the VST3 as the format's host takes it on this system).
std::string builtVst3Bundle();
std::string builtLv2Bundle();
// Whether the built LV2 bundle declares an (X11) UI; a bundle without one has no editor to test.
bool builtLv2BundleHasUi();

// A warm start reuses the format object that earlier warm starts made; a cold one makes a fresh
// format object and finds the plug-in again, as a host does that has just started.
enum class Start
{
    warm,
    cold
};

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

// A new instance of the bundle's first class; failures are reported to the test.
LoadedPlugin openPlugin (Format format, double sampleRate = 48000.0, int blockSize = 512, Start start = Start::warm);

// What the format finds in the build's bundle.
juce::OwnedArray<juce::PluginDescription> describeBundle (Format format, Start start = Start::warm);

// Drops the warm starts' format objects before the framework shuts down.
void releaseFormats();

// The hosted parameter with this host-visible name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Runs the buffer through the instance in place, in blocks whose lengths nextBlock returns.
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                      const std::function<int()>& nextBlock);
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize);

} // namespace aurvel::bundles
