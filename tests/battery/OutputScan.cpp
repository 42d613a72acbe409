/*
 * Classifies the samples of a buffer one by one, counting the non-finite and subnormal ones and
 * keeping the peak of the rest, so that a test can check clean() and print describe() when it
 * fails.
 */
#include "OutputScan.h"

#include <cmath>
#include <sstream>

namespace aurvel::battery
{

std::string OutputScan::describe() const
{
    std::ostringstream text;
    text << nonFinite << " non-finite and " << subnormal << " subnormal samples, peak " << peak;
    if (!clean())
        text << "; first bad value " << firstBadValue << " at channel " << firstBadChannel << ", sample "
             << firstBadSample;
    return text.str();
}

OutputScan scanOutput (const float* const* channels, int numChannels, int numSamples)
{
    OutputScan scan;
    // Channels are walked one after another, so the first bad sample is first in this order, not
    // in time: channel 0, sample 500 is recorded before channel 1, sample 3.
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = channels[c][i];
            const int kind = std::fpclassify (x);
            const bool bad = kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL;
            if (kind == FP_NAN || kind == FP_INFINITE)
                ++scan.nonFinite;
            else if (kind == FP_SUBNORMAL)
                ++scan.subnormal;
            else
                scan.peak = std::max (scan.peak, std::abs (x));
            // A negative index means none found yet, so later bad samples are counted but don't
            // replace the first.
            if (bad && scan.firstBadSample < 0)
            {
                scan.firstBadChannel = c;
                scan.firstBadSample = i;
                scan.firstBadValue = x;
            }
        }
    }
    return scan;
}

OutputScan scanOutput (const juce::AudioBuffer<float>& buffer)
{
    return scanOutput (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

} // namespace aurvel::battery
