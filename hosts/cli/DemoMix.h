#pragma once

// A synthesized stand-in for a finished but unmastered song: kick, snare and hats, a bass line
// below 120 Hz in the middle, and wide chords above it, at about -20 LUFS. The same arguments
// always give the same samples.

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::cli
{

constexpr double demoMixLufs = -20.0;

juce::AudioBuffer<float> synthesizeDemoMix (double sampleRate, double seconds);

} // namespace aurvel::cli
