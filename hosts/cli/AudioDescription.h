#pragma once

// How a file's audio is named in reports: "stereo, 48000 Hz, 20.00 s".

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::cli
{

inline double durationSeconds (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    return sampleRate > 0.0 ? samples.getNumSamples() / sampleRate : 0.0;
}

inline juce::String describeAudio (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    return juce::String (samples.getNumChannels() == 1 ? "mono" : "stereo") + ", " + juce::String (sampleRate, 0) +
           " Hz, " + juce::String (durationSeconds (samples, sampleRate), 2) + " s";
}

} // namespace aurvel::cli
