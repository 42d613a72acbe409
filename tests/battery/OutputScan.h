#pragma once

// What no output of the plug-in may ever hold: NaN, infinity, or a subnormal number.

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

namespace aurvel::battery
{

struct OutputScan
{
    int nonFinite = 0;
    int subnormal = 0;
    int firstBadChannel = -1;
    int firstBadSample = -1;
    float firstBadValue = 0.0f;
    float peak = 0.0f;

    bool clean() const noexcept { return nonFinite == 0 && subnormal == 0; }
    std::string describe() const;
};

OutputScan scanOutput (const juce::AudioBuffer<float>& buffer);
OutputScan scanOutput (const float* const* channels, int numChannels, int numSamples);

} // namespace aurvel::battery
