/*
 * Puts a channel count, a rate and a length into one phrase; the buffer overload works out the
 * seconds first.
 */
#pragma once

// How a file's audio is named in reports: "stereo, 48000 Hz, 20.00 s".

#include <NumberFormat.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::cli
{

inline double durationSeconds (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    // A rate of zero gives 0 seconds instead of a division by zero; 960000 frames at 48000 Hz give
    // 20.
    return sampleRate > 0.0 ? samples.getNumSamples() / sampleRate : 0.0;
}

inline juce::String describeAudio (int numChannels, double sampleRate, double seconds)
{
    return juce::String (numChannels == 1 ? "mono" : "stereo") + ", " + shortestGeneral (sampleRate) + " Hz, " +
           fixedDecimals (seconds, 2) + " s";
}

inline juce::String describeAudio (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    return describeAudio (samples.getNumChannels(), sampleRate, durationSeconds (samples, sampleRate));
}

} // namespace aurvel::cli
