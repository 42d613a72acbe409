#pragma once

// The tests' reference true-peak meter read over a plug-in's output at 8 points per sample,
// independent of the detector inside the plug-in.

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::battery
{

struct TruePeakReading
{
    float peak = 0.0f; // largest absolute value over the samples and the interpolated points
    int channel = -1;
    int sample = -1; // the sample the largest point follows
    int phase = -1;  // 0 for the sample itself, 1 to 7 for the points after it
};

// Reads from firstSample up to the last 48 samples, which would see the buffer's end as a cut;
// samples before the buffer count as zero.
TruePeakReading readTruePeak (const juce::AudioBuffer<float>& buffer, int firstSample = 0);

} // namespace aurvel::battery
