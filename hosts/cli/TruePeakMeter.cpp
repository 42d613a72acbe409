#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
// A threshold of zero makes the detector interpolate every sample instead of trusting its cheap bound.
constexpr float alwaysInterpolate = 0.0f;
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels) : detectors ((size_t) numChannels)
{
    for (auto& detector : detectors)
        detector.design();
}

void TruePeakMeter::process (const float* const* channels, int numSamples)
{
    // Runs of samples through the detector's own run path, which returns what the per-sample one would.
    float scaled[TruePeakDetector::maxRun], levels[TruePeakDetector::maxRun];
    float sampleLargest = (float) samplePeak;
    float largest = (float) (truePeak / detectorLevelScale);
    for (size_t c = 0; c < detectors.size(); ++c)
        for (int start = 0; start < numSamples; start += TruePeakDetector::maxRun)
        {
            const int count = std::min (TruePeakDetector::maxRun, numSamples - start);
            const float* samples = channels[c] + start;
            for (int i = 0; i < count; ++i)
                scaled[i] = samples[i] * detectorInputScale;
            detectors[c].process (scaled, count, true, alwaysInterpolate, levels);
            for (int i = 0; i < count; ++i)
            {
                largest = std::max (largest, levels[i]);
                sampleLargest = std::max (sampleLargest, std::fabs (samples[i]));
            }
        }
    samplePeak = sampleLargest;
    truePeak = std::max ((double) largest * detectorLevelScale, samplePeak);
}

void TruePeakMeter::finish()
{
    // The detector looks 16 samples back, so silence after the end brings the last samples through it.
    for (auto& detector : detectors)
        for (int i = 0; i < TruePeakDetector::historyLength; ++i)
            truePeak =
                std::max (truePeak, (double) detector.process (0.0f, true, alwaysInterpolate) * detectorLevelScale);
}

void TruePeakMeter::finish (const float* const* continuation)
{
    // A detector's level is that of the interval 16 and 15 samples back, so 16 more samples bring the
    // interval after the last sample through it, and no later one.
    for (size_t c = 0; c < detectors.size(); ++c)
        for (int i = 0; i < continuationLength; ++i)
            truePeak = std::max (truePeak, (double) detectors[c].process (continuation[c][i] * detectorInputScale, true,
                                                                          alwaysInterpolate) *
                                               detectorLevelScale);
}

double measureTruePeak (const float* const* channels, int numChannels, int numSamples)
{
    TruePeakMeter meter (numChannels);
    meter.process (channels, numSamples);
    meter.finish();
    return meter.getTruePeak();
}

double measureSamplePeak (const float* const* channels, int numChannels, int numSamples)
{
    TruePeakMeter meter (numChannels);
    meter.process (channels, numSamples);
    return meter.getSamplePeak();
}

} // namespace aurvel::cli
