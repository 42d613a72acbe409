/*
 * Tests TruePeakDetector alone, first its filter design and then the levels it reports. The design
 * tests read the coefficients directly and check gain, symmetry and the instants at which the
 * phases estimate the signal. The level tests feed samples one by one and compare the answers with
 * hand-worked values or a direct sum over the recent input. A level is either a cheap bound,
 * returned while it is under the threshold, or an interpolation about sixteen samples behind the
 * newest input, so tests choose thresholds to force one or the other.
 */
#include "TruePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using aurvel::TruePeakDetector;

namespace
{
constexpr int phases = TruePeakDetector::numPhases;
constexpr int taps = TruePeakDetector::tapsPerPhase;

double coefficient (const TruePeakDetector& d, int phase, int tap)
{
    // Widened so that the direct sums are formed in double and add almost no rounding of their
    // own.
    return (double) d.getPhaseCoefficient (phase, tap);
}

TruePeakDetector designedDetector()
{
    TruePeakDetector d;
    d.design();
    return d;
}
} // namespace

TEST (TruePeakDetectorDesign, LargestPhaseGainIsTheKnownFigure)
{
    const auto d = designedDetector();
    EXPECT_NEAR (d.getMaxPhaseGain(), 2.3622f, 5e-4f);

    // The largest sum of absolute coefficients is the most a phase can output for samples within
    // ±1, reached when every sample's sign matches its coefficient. That makes the largest sample
    // times this gain an upper bound: 0.5 can interpolate to no more than about 1.18.
    float largest = 0.0f;
    for (int p = 0; p < phases; ++p)
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += std::fabs (d.getPhaseCoefficient (p, j));
        largest = std::max (largest, sum);
    }
    EXPECT_NEAR (d.getMaxPhaseGain(), largest, 1e-5f);
}

TEST (TruePeakDetectorDesign, EveryPhasePassesDirectCurrentAtUnity)
{
    const auto d = designedDetector();
    for (int p = 0; p < phases; ++p)
    {
        // For a constant input the output is that constant times the sum of the coefficients, so a
        // sum off one would misread steady levels.
        double dc = 0.0;
        for (int j = 0; j < taps; ++j)
            dc += d.getPhaseCoefficient (p, j);
        EXPECT_NEAR (dc, 1.0, 2e-3) << "phase " << p;
    }
}

TEST (TruePeakDetectorDesign, PhasesMirrorEachOther)
{
    // The 256-tap filter is symmetric, so phase p read backwards is phase 7 - p.
    const auto d = designedDetector();
    // For example, tap 0 of phase 0 must equal tap 31 of phase 7.
    for (int p = 0; p < phases; ++p)
        for (int j = 0; j < taps; ++j)
            EXPECT_FLOAT_EQ (d.getPhaseCoefficient (p, j), d.getPhaseCoefficient (phases - 1 - p, taps - 1 - j));
}

TEST (TruePeakDetectorDesign, PhasesInterpolateBetweenTheSamplesSixteenAndFifteenBack)
{
    // Phase p at newest sample n estimates the signal at n - 16 + (2p + 1) / 16.
    const auto d = designedDetector();
    const double pi = std::acos (-1.0);

    for (const double cyclesPerSample : {0.01, 0.05, 0.2, 0.3})
    {
        const double w = 2.0 * pi * cyclesPerSample;
        const int n = 100;
        for (int p = 0; p < phases; ++p)
        {
            double y = 0.0;
            // The input is computed from its formula at each tap's time, so no detector history
            // takes part.
            for (int j = 0; j < taps; ++j)
                y += d.getPhaseCoefficient (p, j) * std::sin (w * (n - j) + 0.3);

            // With n = 100, phase 0 estimates time 84.0625 and phase 7 time 84.9375, both between
            // samples 84 and 85.
            const double expected = std::sin (w * (n - 16 + (2.0 * p + 1.0) / 16.0) + 0.3);
            EXPECT_NEAR (y, expected, 3e-3) << "frequency " << cyclesPerSample << " phase " << p;
        }
    }
}

TEST (TruePeakDetectorDesign, UndesignedDetectorReadsTheSampleSixteenBack)
{
    TruePeakDetector d;
    EXPECT_EQ (d.getMaxPhaseGain(), 1.0f);

    // The threshold of 0.5 is below the bound of 0.9 · 1.0, so the detector cannot stop at the
    // bound while the 0.9 is still in its history.
    float level = 0.0f;
    for (int i = 0; i < 40; ++i)
        level = d.process (i == 20 ? 0.9f : 0.0f, true, 0.5f);
    EXPECT_EQ (level, 0.0f); // the 0.9 was 19 back at the last call

    d.clear();
    // The last call is at 36, exactly sixteen samples after the 0.9.
    for (int i = 0; i <= 36; ++i)
        level = d.process (i == 20 ? 0.9f : 0.0f, true, 0.5f);
    EXPECT_FLOAT_EQ (level, 0.9f);
}

//==============================================================================
struct DetectorCase
{
    const char* name;
    float constant;
    bool truePeak;
    float threshold;
    // Levels are never negative, which leaves the sign free to mark an expectation scaled by the
    // largest phase gain.
    float expected;
    float tolerance;
};

class TruePeakDetectorLevel : public ::testing::TestWithParam<DetectorCase>
{
};

TEST_P (TruePeakDetectorLevel, SteadyInput)
{
    const auto& c = GetParam();
    auto d = designedDetector();
    const float maxGain = d.getMaxPhaseGain();

    float level = 0.0f;
    // 64 calls are twice the number of taps, so the whole history holds the constant and the start
    // no longer matters.
    for (int i = 0; i < 64; ++i)
        level = d.process (c.constant, c.truePeak, c.threshold);

    // For example, -0.3 stands for 0.3 · 2.3622 = 0.709, which is under the threshold of 0.8366
    // and so comes back as the bound.
    const float expected = c.expected < 0.0f ? -c.expected * maxGain : c.expected;
    EXPECT_NEAR (level, expected, c.tolerance);
}

// A negative expectation means "that many times maxPhaseGain": the cheap bound itself.
INSTANTIATE_TEST_SUITE_P (Cases, TruePeakDetectorLevel,
                          ::testing::Values (DetectorCase{"BoundBelowThreshold", 0.3f, true, 0.8366f, -0.3f, 1e-6f},
                                             DetectorCase{"InterpolatedAboveThreshold", 0.5f, true, 0.8366f * 0.5f,
                                                          0.5f, 2e-3f},
                                             DetectorCase{"NegativeInterpolated", -0.6f, true, 0.5f, 0.6f, 2e-3f},
                                             DetectorCase{"SilenceIsZero", 0.0f, true, 0.8366f, 0.0f, 0.0f},
                                             DetectorCase{"PeakModeIgnoresThreshold", -0.7f, false, 0.1f, 0.7f, 0.0f}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (TruePeakDetectorLevel, BoundExactlyAtThresholdTakesTheInterpolation)
{
    auto d = designedDetector();
    // This is the same product the detector forms, so bound and threshold are equal. Taking the
    // bound would give about 0.59 instead of 0.25.
    const float threshold = 0.25f * d.getMaxPhaseGain();
    float level = 0.0f;
    for (int i = 0; i < 64; ++i)
        level = d.process (0.25f, true, threshold);
    EXPECT_NEAR (level, 0.25f, 2e-3f);
}

TEST (TruePeakDetectorLevel, PeakModeReadsTheSampleSixteenBack)
{
    auto d = designedDetector();
    std::vector<float> levels;
    // The rising values identify each sample by its level, and the negative one shows that the
    // magnitude is reported.
    for (int i = 0; i < 50; ++i)
        levels.push_back (d.process (i == 10 ? -0.75f : 0.01f * (float) i, false, 0.5f));

    for (int i = 0; i < 50; ++i)
    {
        // Call 26 reads sample 10 and gives 0.75, call 30 reads sample 14 and gives 0.14. The
        // first sixteen calls read the empty history.
        const int source = i - 16;
        const float expected = source < 0 ? 0.0f : (source == 10 ? 0.75f : 0.01f * (float) source);
        EXPECT_FLOAT_EQ (levels[(size_t) i], expected) << "sample " << i;
    }
}

TEST (TruePeakDetectorLevel, ImpulseIsSeenAtBothNeighbouringIntervals)
{
    // An impulse at sample k lies in the intervals read at k + 15 and k + 16; the nearest points are 1/16 away.
    auto d = designedDetector();
    std::vector<float> levels;
    for (int i = 0; i < 60; ++i)
        levels.push_back (d.process (i == 20 ? 1.0f : 0.0f, true, 0.8366f));

    // The ideal interpolation of an impulse is sin(πt) / (πt), which at t = 1/16 is about 0.9936.
    const double nearestPoint = std::sin (std::acos (-1.0) / 16.0) / (std::acos (-1.0) / 16.0);
    EXPECT_NEAR (levels[35], nearestPoint, 5e-3);
    EXPECT_NEAR (levels[36], nearestPoint, 5e-3);
    // Call 51 is the last one whose 32-sample history still holds the impulse.
    for (int i = 37; i < 52; ++i)
        EXPECT_LT (levels[(size_t) i], 0.3f) << "sample " << i;
}

TEST (TruePeakDetectorLevel, MatchesTheDirectPolyphaseSumAtEveryHistoryPosition)
{
    // Threshold 0 always interpolates, a huge one always takes the bound; both against the plain formulas.
    auto interpolating = designedDetector();
    auto bounding = designedDetector();
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> input;

    for (int n = 0; n < 300; ++n)
    {
        // Loud and quiet stretches of 25 samples alternate, so the largest value in the 32-sample
        // history can fall as loud samples leave it. A maximum that was never let go would show up
        // in the bound.
        input.push_back (u (rng) * (n % 50 < 25 ? 1.0f : 0.01f));
        const float interpolated = interpolating.process (input.back(), true, 0.0f);
        const float bound = bounding.process (input.back(), true, 1e9f);

        // Samples before the start read as zero, like a cleared history.
        const auto sampleBack = [&] (int j) { return n - j >= 0 ? (double) input[(size_t) (n - j)] : 0.0; };
        double expected = 0.0, scale = 0.0, largest = 0.0;
        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            for (int j = 0; j < taps; ++j)
            {
                sum += coefficient (interpolating, p, j) * sampleBack (j);
                // Rounding errors grow with the size of the terms added, not with a result in
                // which they may cancel, so the tolerance follows the sum of their magnitudes.
                scale += std::fabs (coefficient (interpolating, p, j) * sampleBack (j));
            }
            expected = std::max (expected, std::fabs (sum));
        }
        for (int j = 0; j < taps; ++j)
            largest = std::max (largest, std::fabs (sampleBack (j)));

        ASSERT_NEAR (interpolated, expected, 1e-6 * scale + 1e-12) << "sample " << n;
        // Exact equality is possible because largest is a widened float and the product is the
        // same single float multiplication.
        ASSERT_EQ (bound, (float) largest * bounding.getMaxPhaseGain()) << "sample " << n;
    }
}

TEST (TruePeakDetectorLevel, ClearForgetsTheHistory)
{
    auto d = designedDetector();
    for (int i = 0; i < 40; ++i)
        d.process (1.0f, true, 0.5f);
    d.clear();
    // After 40 ones, any history left would give a level near one here. The second call asks the
    // same of sample-peak mode.
    EXPECT_EQ (d.process (0.0f, true, 0.5f), 0.0f);
    EXPECT_EQ (d.process (0.0f, false, 0.5f), 0.0f);
}

TEST (TruePeakDetectorLevel, OverflowReadsAsLoudestNotAsNaN)
{
    auto d = designedDetector();
    float level = 0.0f;
    // Infinities of both signs in one sum would give inf - inf, which is NaN. NaN compares false
    // with the threshold, so the loudest input would look as if it needed no limiting.
    for (int i = 0; i < 40; ++i)
        level = d.process ((i % 2 == 0) ? INFINITY : -INFINITY, true, 0.8f);
    EXPECT_FALSE (std::isnan (level));
    EXPECT_GT (level, 1e30f);

    d.clear();
    // 1e30 times the largest phase gain is still far below float's limit, so this level has to
    // stay finite.
    for (int i = 0; i < 40; ++i)
        level = d.process ((i % 2 == 0) ? 1e30f : -1e30f, true, 0.8f);
    EXPECT_TRUE (std::isfinite (level));
    EXPECT_GT (level, 1e29f);
}
