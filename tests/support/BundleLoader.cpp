/*
 * Finds the built plug-in bundles and opens them through JUCE's format classes, as a host does.
 * openPlugin takes a format object from formatFor, asks it to describe the bundle and creates an
 * instance from the first description; the LoadedPlugin it returns holds both. Format objects are
 * shared between calls unless a cold start is asked for. A failed search or start is recorded as a
 * test failure and yields an empty LoadedPlugin, so callers must be ready for one.
 */
#include "BundleLoader.h"

#include <map>

namespace aurvel::bundles
{
namespace
{

constexpr const char* lv2Uri = "urn:kestrow:aurvel";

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

// A cold start gets an object of its own that is not put in the map. Otherwise the map's
// operator[] adds an empty entry on the first request, which is filled through the reference and
// reused until releaseFormats.
std::shared_ptr<juce::AudioPluginFormat> formatFor (Format format, Start start)
{
    if (start == Start::cold)
        return makeFormat (format);
    auto& slot = sharedFormats()[format];
    if (slot == nullptr)
        slot = makeFormat (format);
    return slot;
}

// The VST3 format is given a bundle path, but LV2 plug-ins are looked up by URI among those the
// format has found.
juce::String bundleIdentifier (Format format)
{
    return format == Format::vst3 ? juce::String (builtVst3Bundle()) : juce::String (lv2Uri);
}

juce::OwnedArray<juce::PluginDescription> describeWith (Format format, juce::AudioPluginFormat& pluginFormat)
{
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat.findAllTypesForFile (found, bundleIdentifier (format));
    return found;
}

} // namespace

const char* formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so formatName's
// results must keep to these.
std::string formatTestName (const testing::TestParamInfo<Format>& info)
{
    return formatName (info.param);
}

std::string builtVst3Bundle()
{
    return AURVEL_VST3_BUNDLE;
}

std::string builtLv2Bundle()
{
    return AURVEL_LV2_BUNDLE;
}

// A plain text search in the manifest. A file that cannot be read loads as an empty string and so
// counts as having no UI.
bool builtLv2BundleHasUi()
{
    return juce::File (builtLv2Bundle()).getChildFile ("manifest.ttl").loadFileAsString().contains ("X11UI");
}

LoadedPlugin::LoadedPlugin (std::shared_ptr<juce::AudioPluginFormat> formatIn,
                            std::unique_ptr<juce::AudioPluginInstance> in) :
    format (std::move (formatIn)),
    instance (std::move (in))
{
}

// Closes what is held first. Assigning member by member could drop the old format while its
// instance was still alive.
LoadedPlugin& LoadedPlugin::operator= (LoadedPlugin&& other) noexcept
{
    close();
    format = std::move (other.format);
    instance = std::move (other.instance);
    return *this;
}

LoadedPlugin::~LoadedPlugin()
{
    close();
}

// The instance goes before the format that made it. Both resets do nothing on an empty pointer, so
// the destructor may follow an earlier close or a move.
void LoadedPlugin::close()
{
    instance.reset();
    format.reset();
}

juce::OwnedArray<juce::PluginDescription> describeBundle (Format format, Start start)
{
    return describeWith (format, *formatFor (format, start));
}

LoadedPlugin openPlugin (Format format, double sampleRate, int blockSize, Start start)
{
    auto pluginFormat = formatFor (format, start);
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
        ADD_FAILURE() << formatName (format) << ": could not instantiate " << bundleIdentifier (format) << ": "
                      << error;
        return {};
    }
    // The format travels with the instance and so outlives it, even if releaseFormats is called in
    // between.
    return {std::move (pluginFormat), std::move (instance)};
}

// Drops the shared references alone: a LoadedPlugin still open keeps its format alive, and the
// next shared request makes a new one.
void releaseFormats()
{
    sharedFormats().clear();
}

// Names are compared after a cut at 1024 characters. The first match wins, and an unknown name
// gives nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

// Processes the buffer in place. nextBlock is asked once per block and must return more than zero,
// or the loop would not advance. The last block is shortened to fit: 1000 samples in blocks of 512
// run as 512 and 488.
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                      const std::function<int()>& nextBlock)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int length = std::min (nextBlock(), buffer.getNumSamples() - start);
        // Refers to the caller's channels from `start` on without copying, so the plug-in's output
        // lands in the buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        instance.processBlock (block, midi);
        // Events the plug-in has written would otherwise go in again as input to the next block.
        midi.clear();
        start += length;
    }
}

void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
{
    processInBlocks (instance, buffer, [blockSize] { return blockSize; });
}

} // namespace aurvel::bundles
