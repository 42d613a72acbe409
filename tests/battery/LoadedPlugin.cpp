/*
 * Finds the built plug-in bundle through a hosting format, instantiates it and drives it as a host
 * would. openPlugin takes a format, asks it to describe the bundle and returns the first match as
 * a LoadedPlugin, which holds the instance together with the format that made it. Formats are
 * shared through one static map unless a cold open asks for its own, and releaseFormats empties
 * that map. The remaining functions work on an open instance: they look up its parameters, feed it
 * blocks and run the message loop.
 */
#include "LoadedPlugin.h"

#include <map>
#include <mutex>

namespace aurvel::battery
{
namespace
{

constexpr const char* lv2Uri = "urn:kestrow:aurvel";

const char* const productParameterNames[] = {
    "Push",    "EQ Low", "EQ Low-Mid", "EQ Mid",        "EQ Presence",    "EQ Air",
    "Punch",   "Glue",   "Width Low",  "Width Low-Mid", "Width High-Mid", "Width High",
    "Ceiling", "Drive",  "Limiter",    "Mix",           "Target",
};

std::shared_ptr<juce::AudioPluginFormat> makeFormat (Format format)
{
    if (format == Format::vst3)
        return std::make_shared<juce::VST3PluginFormat>();

    // Searching again would leak the first search's tables inside the framework's LV2 library, so
    // the build's bundle is found where the format looks first: the scratch home's LV2 folder.
    return std::make_shared<juce::LV2PluginFormat>();
}

std::map<Format, std::shared_ptr<juce::AudioPluginFormat>>& sharedFormats()
{
    static std::map<Format, std::shared_ptr<juce::AudioPluginFormat>> formats;
    return formats;
}

std::shared_ptr<juce::AudioPluginFormat> sharedFormat (Format format)
{
    // A reference into the map: the first request for a format inserts a null entry, and the
    // assignment below fills it for later callers.
    auto& slot = sharedFormats()[format];
    if (slot == nullptr)
        slot = makeFormat (format);
    return slot;
}

juce::String bundleIdentifier (Format format)
{
    // VST3 is looked up by the bundle's path, LV2 by the plug-in's URI.
    return format == Format::vst3 ? juce::String (AURVEL_VST3_BUNDLE) : juce::String (lv2Uri);
}

juce::OwnedArray<juce::PluginDescription> describeWith (Format format, juce::AudioPluginFormat& pluginFormat)
{
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat.findAllTypesForFile (found, bundleIdentifier (format));
    return found;
}

// The product's own step for each parameter, as a fraction of its range, for parameters whose
// host reports them as continuous.
float productStep (const juce::String& name)
{
    static const std::map<juce::String, float> steps = {
        {"Push", 1.0f / 200.0f},           {"EQ Low", 0.1f / 12.0f},      {"EQ Low-Mid", 0.1f / 12.0f},
        {"EQ Mid", 0.1f / 12.0f},          {"EQ Presence", 0.1f / 12.0f}, {"EQ Air", 0.1f / 12.0f},
        {"Punch", 1.0f / 200.0f},          {"Width Low", 1.0f / 100.0f},  {"Width Low-Mid", 1.0f / 150.0f},
        {"Width High-Mid", 1.0f / 150.0f}, {"Width High", 1.0f / 150.0f}, {"Ceiling", 0.1f / 3.0f},
        {"Drive", 1.0f / 100.0f},          {"Mix", 1.0f / 100.0f},
    };
    const auto found = steps.find (name);
    // Zero means no step is known, as for Glue, Limiter and Target, which the table leaves out.
    return found != steps.end() ? found->second : 0.0f;
}

} // namespace

float normalisedStepOf (juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    // With 101 steps there are 100 gaps, so one step is 0.01. A single step would divide by zero,
    // and a huge count is how a continuous parameter reports itself, so both go to the table.
    if (steps > 1 && steps < 100000)
        return 1.0f / (float) (steps - 1);
    return productStep (parameter.getName (1024));
}

const char* formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

std::string builtLv2Bundle()
{
    return AURVEL_LV2_BUNDLE;
}

LoadedPlugin::LoadedPlugin (std::shared_ptr<juce::AudioPluginFormat> formatIn,
                            std::unique_ptr<juce::AudioPluginInstance> in) :
    format (std::move (formatIn)),
    instance (std::move (in))
{
}

LoadedPlugin& LoadedPlugin::operator= (LoadedPlugin&& other) noexcept
{
    // The old instance must go before its format is overwritten, since that assignment may drop
    // the last reference to the format.
    close();
    format = std::move (other.format);
    instance = std::move (other.instance);
    return *this;
}

LoadedPlugin::~LoadedPlugin()
{
    close();
}

void LoadedPlugin::close()
{
    // The instance goes first, while the format that made it is still held. Calling this again on
    // an emptied object does nothing.
    instance.reset();
    format.reset();
}

juce::OwnedArray<juce::PluginDescription> describeBundle (Format format)
{
    return describeWith (format, *sharedFormat (format));
}

// A failure is recorded against the running test without ending it, and an empty LoadedPlugin
// comes back, so callers must check the result before using it.
LoadedPlugin openPlugin (Format format, double sampleRate, int blockSize, bool cold)
{
    auto pluginFormat = cold ? makeFormat (format) : sharedFormat (format);
    auto found = describeWith (format, *pluginFormat);
    if (found.isEmpty())
    {
        ADD_FAILURE() << formatName (format) << ": no plug-in found for " << bundleIdentifier (format);
        return {};
    }

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << formatName (format) << ": could not instantiate: " << error;
        return {};
    }
    return {std::move (pluginFormat), std::move (instance)};
}

void releaseFormats()
{
    // Drops only the map's references: a format still held by a LoadedPlugin lives until that
    // closes, and a later shared open makes a new one.
    sharedFormats().clear();
}

// The result follows the order of the name table, not the host's. A name the host does not list is
// skipped, so the array can be shorter than the table.
juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* name : productParameterNames)
        if (auto* parameter = findParameter (instance, name))
            result.add (parameter);
    return result;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

bool pumpWhileProcessingUntil (juce::AudioPluginInstance& instance, const std::function<bool()>& condition,
                               int timeoutMs)
{
    // An instance reporting block size 0 gets 1 sample, and one reporting 2048 gets 512.
    juce::AudioBuffer<float> silence (2, std::max (1, std::min (instance.getBlockSize(), 512)));
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the timeout, so one that already holds returns true without
    // processing a block.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Processing works in place, so without clearing, each block's output would be the next
        // one's input.
        silence.clear();
        instance.processBlock (silence, midi);
        midi.clear();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool deleteBehindPostedCalls (std::unique_ptr<juce::AudioProcessorEditor>& editor, int timeoutMs)
{
    // The framework's Linux loop runs every queued call in one go, without handling window events in
    // between, so the second hop comes after all that window events posted before the first one ran.
    auto held = std::make_shared<std::unique_ptr<juce::AudioProcessorEditor>> (std::move (editor));
    // Both calls share ownership of the holder, so one that runs after a timeout still finds it,
    // already emptied by the reset below, and deletes nothing twice.
    juce::MessageManager::callAsync ([held] { juce::MessageManager::callAsync ([held] { held->reset(); }); });
    const bool gone = pumpUntil ([&held] { return *held == nullptr; }, timeoutMs);
    held->reset();
    return gone;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize)
{
    // Hosted formats skip a prepare whose rate and size they already hold, so they are not set beforehand.
    instance.prepareToPlay (sampleRate, maximumBlockSize);
}

// Each block is a view into the buffer, so output replaces input in place. nextBlock must return
// at least 1, or start never advances. The last block is cut to what is left: 1000 samples in
// blocks of 256 end with one of 232.
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                      const std::function<int()>& nextBlock)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int length = std::min (nextBlock(), buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        instance.processBlock (block, midi);
        midi.clear();
        start += length;
    }
}

void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
{
    processInBlocks (instance, buffer, [blockSize] { return blockSize; });
}

std::string formatTestName (const testing::TestParamInfo<Format>& info)
{
    return formatName (info.param);
}

} // namespace aurvel::battery
