// The command line's true-peak meters let the detector skip the interpolation wherever a sample cannot raise
// the maximum, and must still read exactly what interpolating every sample reads, to the bit: on signals
// whose windows come within rounding of the detector's plainest bound, on near-equal peaks, on overloads.

#include <MeterTrace.h>
#include <Report.h>
#include <TruePeakMeter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace aurvel::cli::test
{
namespace
{
using Signal = std::vector<std::vector<float>>; // channels of samples

// Every sample interpolated: the largest level and sample magnitude, the end read through silence. The samples
// go through the detector scaled as the meter scales them, which keeps the largest floats finite.
double interpolatedEverywhere (const Signal& signal)
{
    double peak = 0.0;
    for (const auto& channel : signal)
    {
        TruePeakDetector detector;
        detector.design();
        for (const float x : channel)
            peak = std::max ({peak, (double) detector.process (x * detectorInputScale, true, 0.0f) * detectorLevelScale,
                              (double) std::fabs (x)});
        for (int i = 0; i < TruePeakDetector::historyLength; ++i)
            peak = std::max (peak, (double) detector.process (0.0f, true, 0.0f) * detectorLevelScale);
    }
    return peak;
}

// Windows shaped like one phase's coefficients' signs, where the level comes closest to the plainest bound;
// their amplitudes differ by about an ulp, in a shuffled order, so the maximum keeps nearly rising.
Signal boundHuggingWindows (int numChannels)
{
    TruePeakDetector designed;
    designed.design();
    std::mt19937 random (7);
    Signal signal ((size_t) numChannels);
    std::vector<int> order (64);
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = (int) k;
    std::shuffle (order.begin(), order.end(), random);
    for (const int k : order)
    {
        const float amplitude = 0.5f * (1.0f + (float) k * 1.2e-7f);
        const int phase = k % TruePeakDetector::numPhases;
        for (auto& channel : signal)
            for (int i = 0; i < TruePeakDetector::tapsPerPhase; ++i)
            {
                const float c = designed.getPhaseCoefficient (phase, TruePeakDetector::tapsPerPhase - 1 - i);
                channel.push_back (c >= 0.0f ? amplitude : -amplitude);
            }
    }
    return signal;
}

Signal noise (int numChannels, int length, float level, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    Signal signal ((size_t) numChannels);
    for (auto& channel : signal)
        for (int i = 0; i < length; ++i)
            channel.push_back (uniform (random));
    return signal;
}

Signal nearHalfRateTone (int length)
{
    Signal signal (2);
    for (int i = 0; i < length; ++i)
    {
        signal[0].push_back ((float) (0.99 * std::sin (2.0 * 3.141592653589793 * 0.47 * i + 0.3)));
        signal[1].push_back ((float) (0.7 * std::sin (2.0 * 3.141592653589793 * 0.23 * i)));
    }
    return signal;
}

// Quiet, then far over full scale, then a NaN and an infinity.
Signal overloads()
{
    auto signal = noise (2, 3000, 1e-30f, 3);
    for (int i = 0; i < 2000; ++i)
        signal[1].push_back (signal[1].size() % 7 == 0 ? 40.0f : -3.0f);
    signal[0].resize (signal[1].size(), 0.25f);
    signal[0][4000] = std::numeric_limits<float>::quiet_NaN();
    signal[1][4500] = std::numeric_limits<float>::infinity();
    return signal;
}

struct ExactCase
{
    const char* name;
    Signal signal;
};

std::vector<ExactCase> exactCases()
{
    return {{"boundHugging", boundHuggingWindows (2)},  {"boundHuggingMono", boundHuggingWindows (1)},
            {"noise", noise (2, 20000, 0.9f, 1)},       {"quietNoise", noise (2, 20000, 3e-38f, 2)},
            {"nearHalfRate", nearHalfRateTone (20000)}, {"overloads", overloads()}};
}

TEST (TruePeakMeterExactness, ReadsWhatInterpolatingEverySampleReads)
{
    for (const auto& c : exactCases())
    {
        const double expected = interpolatedEverywhere (c.signal);
        const int length = (int) c.signal[0].size();
        // Pieces of every size cut the detector's runs in different places.
        for (const int piece : {1, 7, 32, 33, 4096})
        {
            TruePeakMeter meter ((int) c.signal.size());
            for (int start = 0; start < length; start += piece)
            {
                const float* channels[2] = {};
                for (size_t ch = 0; ch < c.signal.size(); ++ch)
                    channels[ch] = c.signal[ch].data() + start;
                meter.process (channels, std::min (piece, length - start));
            }
            meter.finish();
            EXPECT_EQ (meter.getTruePeak(), expected) << c.name << " in pieces of " << piece;
        }
    }
}

// The render plot's steps read, each, what interpolating every sample of the output reads for it.
TEST (TruePeakMeterExactness, EveryStepOfTheTraceReadsWhatInterpolatingEverySampleReads)
{
    constexpr double rate = 8000.0;
    constexpr int stepSamples = 800;
    for (const auto& c : exactCases())
    {
        const int length = (int) c.signal[0].size();
        const int numSteps = length / stepSamples;
        if (numSteps == 0)
            continue;

        std::vector<float> expected ((size_t) numSteps, 0.0f);
        for (const auto& channel : c.signal)
        {
            TruePeakDetector detector;
            detector.design();
            for (int frame = 0; frame < length + TruePeakDetector::lookback; ++frame)
            {
                const float x = frame < length ? channel[(size_t) frame] : 0.0f;
                const float level = detector.process (x, true, 0.0f);
                const int source = std::max (0, frame - TruePeakDetector::lookback);
                if (source < numSteps * stepSamples)
                    expected[(size_t) (source / stepSamples)] =
                        std::max (expected[(size_t) (source / stepSamples)], level);
                if (frame < numSteps * stepSamples)
                    expected[(size_t) (frame / stepSamples)] =
                        std::max (expected[(size_t) (frame / stepSamples)], std::fabs (x));
            }
        }

        MeterTrace trace (rate, 0, length);
        trace.afterBlock (length, 0.0f, MeterReadings{});
        juce::AudioBuffer<float> rendered ((int) c.signal.size(), length);
        for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
            std::copy (c.signal[(size_t) ch].begin(), c.signal[(size_t) ch].end(), rendered.getWritePointer (ch));
        trace.measureTruePeaks (rendered);

        ASSERT_EQ (trace.getSteps().size(), (size_t) numSteps) << c.name;
        for (int k = 0; k < numSteps; ++k)
            EXPECT_EQ (trace.getSteps()[(size_t) k].truePeakDb, (float) amplitudeToDb (expected[(size_t) k]))
                << c.name << " step " << k;
    }
}

} // namespace
} // namespace aurvel::cli::test
