#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace aurvel::cli
{
namespace
{
// A threshold of zero makes the detector interpolate every sample instead of trusting its cheap bounds.
constexpr float alwaysInterpolate = 0.0f;

constexpr double unitRoundoff = 1.0 / 16777216.0; // 2^-24, single precision
// A phase's sum rounds each product at most ten times: the product, seven lane additions, two to join the lanes.
constexpr int roundingsPerProduct = 10;
// What flushed or gradual underflow can take from a sum of 32 products, in absolute terms.
constexpr double underflowAllowance = 1e-35;
} // namespace

MaximumThreshold::MaximumThreshold()
{
    TruePeakDetector designed;
    designed.design();

    // The plainest bound is the window's largest magnitude times the phases' largest absolute gain as summed in
    // single precision; the interpolated level is at most the real absolute gain times that magnitude, grown by
    // the roundings of the phase sum. The ratio of the two is what the bound may fall short by.
    double absoluteGain = 0.0;
    for (int p = 0; p < TruePeakDetector::numPhases; ++p)
    {
        double sum = 0.0;
        for (int j = 0; j < TruePeakDetector::tapsPerPhase; ++j)
            sum += std::fabs ((double) designed.getPhaseCoefficient (p, j));
        absoluteGain = std::max (absoluteGain, sum * (1.0 + 64.0 * std::numeric_limits<double>::epsilon()));
    }
    const double sumGrowth = 1.0 + roundingsPerProduct * unitRoundoff / (1.0 - roundingsPerProduct * unitRoundoff);
    const double shortfall = absoluteGain * sumGrowth / ((double) designed.getMaxPhaseGain() * (1.0 - unitRoundoff));
    scale = 1.0 / (std::max (1.0, shortfall) * (1.0 + 4.0 * std::numeric_limits<double>::epsilon()));
}

float MaximumThreshold::below (float runningMaximum) const noexcept
{
    const double wanted = ((double) runningMaximum - underflowAllowance) * scale;
    if (!(wanted > 0.0))
        return alwaysInterpolate;
    // Rounded down, so the float never stands above what was worked out.
    const float threshold = (float) wanted;
    return (double) threshold <= wanted ? threshold : std::nextafter (threshold, 0.0f);
}

TruePeakMeter::TruePeakMeter (int numChannels) : detectors ((size_t) numChannels)
{
    for (auto& detector : detectors)
        detector.design();
}

void TruePeakMeter::process (const float* const* channels, int numSamples)
{
    // Runs of samples through the detector's own run path, which returns what the per-sample one would. A level
    // below the maximum so far cannot change it, so the detector may settle such samples by its bounds.
    float scaled[TruePeakDetector::maxRun], levels[TruePeakDetector::maxRun];
    float sampleLargest = (float) samplePeak;
    float largest = detectorLevelBelow (truePeak);
    for (size_t c = 0; c < detectors.size(); ++c)
        for (int start = 0; start < numSamples; start += TruePeakDetector::maxRun)
        {
            const int count = std::min (TruePeakDetector::maxRun, numSamples - start);
            const float* samples = channels[c] + start;
            for (int i = 0; i < count; ++i)
                scaled[i] = samples[i] * detectorInputScale;
            for (int i = 0; i < count; ++i)
                sampleLargest = std::max (sampleLargest, std::fabs (samples[i]));
            detectors[c].process (scaled, count, true,
                                  threshold.below (std::max (largest, sampleLargest * detectorInputScale)), levels);
            for (int i = 0; i < count; ++i)
                largest = std::max (largest, levels[i]);
        }
    samplePeak = sampleLargest;
    truePeak = std::max ((double) largest * detectorLevelScale, samplePeak);
}

void TruePeakMeter::finish()
{
    // The detector looks 16 samples back, so silence after the end brings the last samples through it.
    finishWith (nullptr, TruePeakDetector::historyLength);
}

void TruePeakMeter::finish (const float* const* continuation)
{
    // A detector's level is that of the interval 16 and 15 samples back, so 16 more samples bring the
    // interval after the last sample through it, and no later one.
    finishWith (continuation, continuationLength);
}

void TruePeakMeter::finishWith (const float* const* continuation, int numFrames)
{
    for (size_t c = 0; c < detectors.size(); ++c)
        for (int i = 0; i < numFrames; ++i)
        {
            const float sample = continuation == nullptr ? 0.0f : continuation[c][i] * detectorInputScale;
            const float level = detectors[c].process (sample, true, threshold.below (detectorLevelBelow (truePeak)));
            truePeak = std::max (truePeak, (double) level * detectorLevelScale);
        }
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
