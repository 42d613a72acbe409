#pragma once

// Settings made at random and the host's saved state of them.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace aurvel::battery
{

// Picks another program, then moves every one of the product's parameters to a random value, and
// waits until the plug-in has taken all of it in.
void randomiseSettings (juce::AudioPluginInstance& instance, std::uint32_t seed);

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance);

// Restores a state and waits until the plug-in has taken it in.
void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

} // namespace aurvel::battery
