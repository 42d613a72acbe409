#pragma once

// What the battery does with a loaded bundle beyond loading it: the product's parameters as the
// host lists them, the message loop around editors and the blocks it feeds.

#include <BundleLoader.h>
#include <MessageLoop.h>

#include <functional>
#include <memory>

namespace aurvel::battery
{

using bundles::builtLv2Bundle;
using bundles::builtLv2BundleHasUi;
using bundles::findParameter;
using bundles::Format;
using bundles::formatName;
using bundles::formatTestName;
using bundles::LoadedPlugin;
using bundles::openPlugin;
using bundles::processInBlocks;
using bundles::releaseFormats;
using bundles::Start;
using messageloop::pumpMessages;
using messageloop::pumpUntil;

// The seventeen parameters of the product, as the host lists them (the wrappers add their own).
juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance);

// One step of a parameter, normalised: from the host when it reports steps, else the product's own.
float normalisedStepOf (juce::AudioProcessorParameter& parameter);

// Deletes the editor from a call that a posted call posts, running the loop until it has gone, so
// that no call posted to the editor by a window event is still waiting; false if it never went.
bool deleteBehindPostedCalls (std::unique_ptr<juce::AudioProcessorEditor>& editor, int timeoutMs = 20000);

// The same while the host keeps feeding blocks of silence: an LV2 host hears of the plug-in's own
// parameter changes only through its ports, which move only while it runs.
bool pumpWhileProcessingUntil (juce::AudioPluginInstance& instance, const std::function<bool()>& condition,
                               int timeoutMs);

// Prepares a stereo-in, stereo-out instance.
void prepare (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize);

} // namespace aurvel::battery
