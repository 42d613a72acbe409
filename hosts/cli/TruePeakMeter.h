#pragma once

// The true peak of audio as it passes: the largest magnitude of the samples and of the signal between
// them, read through the limiter's own 8-times polyphase interpolator, one detector per channel.

#include <TruePeakLimiter.h>

#include <vector>

namespace aurvel::cli
{

class TruePeakMeter
{
public:
    explicit TruePeakMeter (int numChannels);

    void process (const float* const* channels, int numSamples);

    // Brings the last samples through the detectors' look-back; call once, after the last process.
    void finish();

    // Linear amplitude; 1.0 is full scale.
    double getTruePeak() const noexcept { return truePeak; }
    double getSamplePeak() const noexcept { return samplePeak; }

private:
    std::vector<TruePeakDetector> detectors;
    double truePeak = 0.0;
    double samplePeak = 0.0;
};

// Of a finished buffer, linear amplitude.
double measureTruePeak (const float* const* channels, int numChannels, int numSamples);
double measureSamplePeak (const float* const* channels, int numChannels, int numSamples);

} // namespace aurvel::cli
