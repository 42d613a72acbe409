#pragma once

// The true peak of audio as it passes: the largest magnitude of the samples and of the signal between
// them, read through the limiter's own 8-times polyphase interpolator, one detector per channel.

#include <TruePeakLimiter.h>

#include <vector>

namespace aurvel::cli
{

// Samples go through the detector scaled down by 2^-32, which is exact for every float of audible size and
// keeps the interpolation finite up to the largest float; the levels are scaled back in double.
constexpr float detectorInputScale = 1.0f / 4294967296.0f;
constexpr double detectorLevelScale = 4294967296.0;

class TruePeakMeter
{
public:
    explicit TruePeakMeter (int numChannels);

    void process (const float* const* channels, int numSamples);

    // Brings the last samples through the detectors' look-back, as if silence followed them; call once,
    // after the last process.
    void finish();

    // The same with the signal's own continuation after the last sample (continuationLength frames each
    // channel, at least TruePeakDetector::lookback): the points between the last samples are read as they
    // were in the stream, and nothing of the continuation beyond the last sample's interval is measured.
    static constexpr int continuationLength = TruePeakDetector::lookback;
    void finish (const float* const* continuation);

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
