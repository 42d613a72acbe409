#pragma once

// The stimuli a strict validator plays through a plug-in.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace aurvel::battery
{

// White noise at the given peak, a different sequence per channel.
void fillNoise (juce::AudioBuffer<float>& buffer, float peak, std::uint32_t seed);

// White noise low-passed well below Nyquist (cut at 0.45 of the rate), normalised to the given peak.
void fillBandLimitedNoise (juce::AudioBuffer<float>& buffer, double sampleRate, float peak, std::uint32_t seed);

// A full-scale square wave (samples of exactly +1 and -1), the channels a quarter period apart.
void fillSquare (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency);

} // namespace aurvel::battery
