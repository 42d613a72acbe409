#include "TruePeakMeter.h"

#include <TruePeakLimiter.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{

double measureTruePeak (const float* const* channels, int numChannels, int numSamples)
{
    double peak = measureSamplePeak (channels, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        TruePeakDetector detector;
        detector.design();

        // A threshold of zero makes the detector interpolate every sample instead of trusting its cheap bound.
        constexpr float alwaysInterpolate = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, (double) detector.process (channels[c][i], true, alwaysInterpolate));

        // The detector looks 16 samples back, so silence after the end brings the last samples through it.
        for (int i = 0; i < TruePeakDetector::historyLength; ++i)
            peak = std::max (peak, (double) detector.process (0.0f, true, alwaysInterpolate));
    }
    return peak;
}

double measureSamplePeak (const float* const* channels, int numChannels, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::fabs (channels[c][i]));
    return peak;
}

} // namespace aurvel::cli
