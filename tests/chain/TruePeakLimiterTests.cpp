/*
 * Drives the limiter with known signals, through a harness that records output and gain for each
 * sample, and checks the shape of its gain curve as well as the level of its output. The gain is
 * followed through its linear ramp over the lookahead, its hold and its release, and in
 * sample-peak mode replayed in full by a slow model. Other tests switch modes, disengage and reset
 * the limiter mid-stream, or call it directly with extreme values. Output lags input by the
 * harness's latency, so comparisons between the two shift by that much.
 */
#include "Filters.h"
#include "LimiterHarness.h"
#include "TruePeakReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using aurvel::TruePeakLimiter;
using aurvel::test::TruePeakReference;
using aurvel::testing::ceilingLinear;
using aurvel::testing::LimiterHarness;
using aurvel::testing::limitThresholdFor;

namespace
{
using Signal = std::vector<std::vector<float>>;

const double pi = std::acos (-1.0);

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

// The first index is the channel, the second the sample. The other generators start from this and
// overwrite it.
Signal silence (int channels, size_t length)
{
    return Signal ((size_t) channels, std::vector<float> (length, 0.0f));
}

// The frequency is a fraction of the sample rate, so 0.25 is a quarter of the rate at any rate;
// the phase is in radians.
Signal sine (int channels, size_t length, double cyclesPerSample, double amplitude, double phase = 0.0)
{
    auto s = silence (channels, length);
    for (auto& ch : s)
        for (size_t i = 0; i < length; ++i)
            ch[i] = (float) (amplitude * std::sin (2.0 * pi * cyclesPerSample * (double) i + phase));
    return s;
}

// One generator fills the channels one after another, so they hold different noise, yet a seed
// always gives the same signal.
Signal noise (int channels, size_t length, double amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    auto s = silence (channels, length);
    for (auto& ch : s)
        for (auto& x : ch)
            x = (float) (amplitude * u (rng));
    return s;
}

// Noise whose level jumps between quiet and very loud every few milliseconds.
Signal bursts (int channels, size_t length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::uniform_int_distribution<int> burstLength (1, 400);
    std::uniform_real_distribution<double> level (0.0, 3.0);
    auto s = silence (channels, length);
    size_t i = 0;
    while (i < length)
    {
        // Bursts last 1 to 400 samples, up to 8.3 ms at 48 kHz. The lower bound of 1 keeps the
        // loop moving, and the min cuts the last burst at the end of the signal.
        const size_t end = std::min (length, i + (size_t) burstLength (rng));
        const double a = level (rng);
        // The channels share the burst's level but draw their own samples.
        for (; i < end; ++i)
            for (auto& ch : s)
                ch[i] = (float) (a * u (rng));
    }
    return s;
}

// halfPeriod has to be at least 1, being a divisor; at 1 the sign flips on each sample, at 24
// after every 24.
Signal square (int channels, size_t length, int halfPeriod, float amplitude)
{
    auto s = silence (channels, length);
    for (auto& ch : s)
        for (size_t i = 0; i < length; ++i)
            ch[i] = ((i / (size_t) halfPeriod) % 2 == 0) ? amplitude : -amplitude;
    return s;
}

// Eighth-order low-pass at the given fraction of the rate: program material, unlike white noise,
// has no energy right under half the rate, where no short interpolator can see the true peak.
Signal bandLimited (Signal s, double cutoff)
{
    // With the rate given as 1.0, the cutoff is itself a fraction of the rate. Four passes of this
    // second-order section make the eighth order.
    const auto c = aurvel::designButterworth (aurvel::ButterworthKind::lowPass, cutoff, 1.0);
    for (auto& ch : s)
        for (int pass = 0; pass < 4; ++pass)
        {
            // Each pass is a filter of its own and starts from silence, so no state may carry over
            // from the pass or channel before.
            aurvel::BiquadState state;
            for (auto& x : ch)
                x = (float) aurvel::processBiquad (c, state, x);
        }
    return s;
}

// An empty range, with from at or past the end, gives 0.
float largestMagnitude (const std::vector<float>& x, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max (m, std::fabs (x[i]));
    return m;
}
} // namespace

//==============================================================================
struct ImpulseCase
{
    double sampleRate;
    bool truePeak;
};

class LimiterImpulse : public ::testing::TestWithParam<ImpulseCase>
{
protected:
    // The harness lives only as long as SetUp, so the lookahead and latency the tests need are
    // copied out before it goes.
    void SetUp() override
    {
        const auto& c = GetParam();
        LimiterHarness h (c.sampleRate);
        lookahead = h.lookahead;
        impulseOut = impulseAt + (size_t) h.latency;
        threshold = limitThresholdFor (-1.0f, c.truePeak);

        // Two seconds leave room for the release check, which reads the gain eight time constants,
        // or 1.2 s, after the impulse.
        auto input = silence (2, (size_t) (2.0 * c.sampleRate));
        // Only the first channel carries the impulse; the second stays silent to show that nothing
        // leaks across.
        input[0][impulseAt] = 1.0f;
        result = h.run (input, c.truePeak, -1.0f);
    }

    static constexpr size_t impulseAt = 1000;
    size_t impulseOut = 0;
    int lookahead = 0;
    float threshold = 0.0f;
    LimiterHarness::Result result;
};

TEST_P (LimiterImpulse, LandsJustAtTheThreshold)
{
    const float out = result.output[0][impulseOut];

    if (GetParam().truePeak)
    {
        // The nearest interpolation points lie 1/16 sample from the impulse.
        EXPECT_GE (out, threshold);
        // Ideal interpolation 1/16 sample away from an impulse reads 0.9936 of it, about 0.056 dB
        // low. The gain comes out that much too high, which 0.07 dB covers.
        EXPECT_LT (toDb (out / threshold), 0.07);
        EXPECT_LT (out, ceilingLinear (-1.0f));
    }
    else
    {
        EXPECT_LE (out, threshold);
        EXPECT_NEAR (out, threshold, 1e-6f);
    }

    EXPECT_EQ (largestMagnitude (result.output[1]), 0.0f);
    // No other sample may be louder than the impulse at its expected place, which also confirms
    // the latency.
    EXPECT_EQ (largestMagnitude (result.output[0]), out);
}

TEST_P (LimiterImpulse, RampsInLinearlyOverTheLookaheadBeforeThePeak)
{
    const auto& g = result.gains;
    const double reached = g[impulseOut];

    size_t rampStart = 0;
    // The gain is exactly 1.0 until the ramp begins, so the first other value marks its start.
    while (g[rampStart] == 1.0)
        ++rampStart;

    // The gain target averages lookahead + 1 values, and each new low value replaces a 1.0, so the
    // ramp takes that many equal steps. With a lookahead of 1 and a final gain of 0.8 it runs 0.9,
    // 0.8.
    const auto steps = (size_t) lookahead + 1;
    // Starts no earlier than the lookahead allows and is complete when the peak leaves the delay.
    EXPECT_GE (rampStart + steps, impulseOut);
    EXPECT_LE (rampStart + steps - 1, impulseOut);

    const double step = (1.0 - reached) / (double) steps;
    // The first ramp sample is already one step down, hence i + 1.
    for (size_t i = 0; i < steps; ++i)
        EXPECT_NEAR (g[rampStart + i], 1.0 - (double) (i + 1) * step, 1e-6) << "ramp sample " << i;

    // Should the ramp finish early, the gain has to hold its lowest value until the impulse has
    // left the delay.
    for (size_t t = rampStart + steps; t <= impulseOut; ++t)
        EXPECT_NEAR (g[t], reached, 1e-7);
}

TEST_P (LimiterImpulse, RecoversWithTheReleaseTimeConstant)
{
    const auto& g = result.gains;
    const double reduction = 1.0 - g[impulseOut];
    // A full-scale impulse under a -1 dB ceiling loses about 0.109. Checking this first keeps the
    // ratio below from dividing by almost nothing.
    ASSERT_GT (reduction, 0.1);

    for (size_t t = impulseOut + 1; t < g.size(); ++t)
        ASSERT_GE (g[t], g[t - 1]) << "sample " << t;

    // The target climbs back over the lookahead first, so the release starts that much later.
    const auto tau = (size_t) std::lround (0.15 * GetParam().sampleRate);
    // At 48 kHz tau is 7200 samples. With a lookahead of 72 the release has run for 7128 of them,
    // so exp(-0.99) = 0.372 of the reduction is left rather than 0.368.
    const double expectedRatio = std::exp (-1.0 + (double) lookahead / (double) tau);
    EXPECT_NEAR ((1.0 - g[impulseOut + tau]) / reduction, expectedRatio, 0.01);
    // After eight time constants about e^-8 = 0.0003 of the reduction is left, well inside the
    // limit of 0.001.
    EXPECT_LT (1.0 - g[impulseOut + 8 * tau], reduction * 1e-3);
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes, LimiterImpulse,
                          ::testing::Values (ImpulseCase{44100.0, true}, ImpulseCase{48000.0, true},
                                             ImpulseCase{96000.0, true}, ImpulseCase{8000.0, true},
                                             ImpulseCase{44100.0, false}, ImpulseCase{48000.0, false},
                                             ImpulseCase{192000.0, false}),
                          [] (const auto& info) {
                              // GoogleTest wants unique names made of letters and digits, so the
                              // rate is written as an integer, as in 44100TruePeak.
                              return std::to_string ((int) info.param.sampleRate) +
                                     (info.param.truePeak ? "TruePeak" : "SamplePeak");
                          });

//==============================================================================
TEST (LimiterUnderThreshold, LeavesTheGainAtExactlyOne)
{
    struct Case
    {
        const char* name;
        Signal input;
        bool truePeak;
    };
    // The sample-peak sine at 0.88 sits just below -1 dB, which is 0.891, so a threshold even
    // slightly too low would show.
    const std::vector<Case> cases{
        {"sine true peak", sine (2, 20000, 1000.0 / 48000.0, 0.5), true},
        {"quiet noise true peak", noise (2, 20000, 0.3, 1), true},
        {"sine just under sample threshold", sine (2, 20000, 0.013, 0.88), false},
        {"silence", silence (2, 20000), true},
    };

    for (const auto& c : cases)
    {
        LimiterHarness h (48000.0);
        const auto r = h.run (c.input, c.truePeak, -1.0f);
        // Exactly 1.0, not nearly: only then does multiplying by the gain leave the samples' bits
        // alone, as the next loop requires.
        for (size_t i = 0; i < r.gains.size(); ++i)
            ASSERT_EQ (r.gains[i], 1.0) << c.name << " at " << i;
        // Up to the latency the output holds only what the empty delay gives, so the comparison
        // starts after it.
        for (size_t i = (size_t) h.latency; i < r.gains.size(); ++i)
            ASSERT_EQ (r.output[0][i], c.input[0][i - (size_t) h.latency]) << c.name << " at " << i;
    }
}

TEST (LimiterSamplePeak, NoOutputSampleExceedsTheThreshold)
{
    struct Case
    {
        const char* name;
        Signal input;
        float ceilingDb;
    };
    const std::vector<Case> cases{
        {"loud noise", noise (2, 30000, 3.0, 2), -1.0f},
        {"bursts", bursts (2, 60000, 3), -1.0f},
        {"bursts at 0 dB", bursts (2, 60000, 4), 0.0f},
        {"bursts at -3 dB", bursts (2, 60000, 5), -3.0f},
        {"full-scale square", square (2, 30000, 24, 1.0f), -1.0f},
        {"one-sample square", square (2, 30000, 1, 1.0f), -1.0f},
    };

    for (const auto& c : cases)
    {
        LimiterHarness h (48000.0);
        const auto r = h.run (c.input, false, c.ceilingDb);
        // threshold / peak is rounded to float, so the product may land one rounding step over.
        const float threshold = limitThresholdFor (c.ceilingDb, false) * (1.0f + 4e-7f);
        for (const auto& ch : r.output)
            EXPECT_LE (largestMagnitude (ch), threshold) << c.name;
    }
}

TEST (LimiterSamplePeak, GainsMatchABruteForceWindowAndAverage)
{
    // In sample-peak mode the needed gains follow from the input alone, so the whole gain path can be replayed slowly.
    for (const int lookahead : {1, 2, 7, 72})
    {
        const double sampleRate = 48000.0;
        LimiterHarness h (sampleRate, lookahead, 2);
        // The seed depends on the lookahead, so each length is tried on bursts of its own.
        const auto input = bursts (2, 20000, 10u + (unsigned) lookahead);
        const auto r = h.run (input, false, -1.0f);
        const float threshold = limitThresholdFor (-1.0f, false);
        // The share of the remaining distance covered per sample with a 0.15 s time constant:
        // about 0.000139 at 48 kHz.
        const double release = 1.0 - std::exp (-1.0 / (0.15 * sampleRate));
        const auto n = input[0].size();

        std::vector<float> needed (n, 1.0f);
        // The detector's level for an input sample arrives 16 samples later, so the first 16 gains
        // stay at 1.
        for (size_t t = 16; t < n; ++t)
        {
            // One gain serves both channels, so the louder one sets it.
            const float level = std::max (std::fabs (input[0][t - 16]), std::fabs (input[1][t - 16]));
            needed[t] = level > threshold ? threshold / level : 1.0f;
        }

        // Signed, because t - span + 1 is negative near the start of the signal.
        const auto span = (long) lookahead + 1;
        std::vector<float> windowMin (n);
        double gain = 1.0;
        for (long t = 0; t < (long) n; ++t)
        {
            float m = 1.0f;
            for (long s = std::max (0L, t - span + 1); s <= t; ++s)
                m = std::min (m, needed[(size_t) s]);
            windowMin[(size_t) t] = m;

            double sum = 0.0;
            // Window minima from before the start count as 1.0, as if silence had come first. With
            // a lookahead of 1 and needed gains 1, 0.5, 1, 1, the minima are 1, 0.5, 0.5, 1 and
            // the averages 1, 0.75, 0.5, 0.75: the low point comes one sample after the peak was
            // detected.
            for (long s = t - span + 1; s <= t; ++s)
                sum += s < 0 ? 1.0 : windowMin[(size_t) s];
            const double target = sum / (double) span;

            // The gain follows a falling target at once, or the peak would leave the delay before
            // the ramp was done; only the way up is smoothed.
            gain = gain > target ? target : gain + (target - gain) * release;
            ASSERT_NEAR (r.gains[(size_t) t], gain, 1e-9) << "lookahead " << lookahead << " sample " << t;
        }
    }
}

//==============================================================================
TEST (LimiterTruePeak, OutputStaysUnderTheCeilingBetweenTheSamples)
{
    struct Case
    {
        const char* name;
        Signal input;
        float ceilingDb;
    };
    const std::vector<Case> cases{
        {"loud noise", bandLimited (noise (1, 6000, 2.0, 6), 0.45), -1.0f},
        {"bursts", bandLimited (bursts (1, 12000, 7), 0.45), -1.0f},
        {"bursts at 0 dB", bandLimited (bursts (1, 12000, 8), 0.45), 0.0f},
        {"bursts at -3 dB", bandLimited (bursts (1, 12000, 9), 0.4), -3.0f},
        {"full-scale square", square (1, 6000, 20, 1.0f), -1.0f},
        {"hot sine near a quarter of the rate", sine (1, 6000, 0.2437, 4.0, 0.3), -0.5f},
    };

    // The edges of the buffer are steps that no interpolation can reconstruct, so they are left out.
    const TruePeakReference reference;
    for (const auto& c : cases)
    {
        LimiterHarness h (48000.0, 1);
        const auto r = h.run (c.input, true, c.ceilingDb);
        const auto& out = r.output[0];
        // The range starts 200 samples after the first delayed input and stops 300 before the end,
        // keeping the meter's window clear of both edges.
        EXPECT_LT (reference.truePeak (out, (size_t) h.latency + 200, out.size() - 300), ceilingLinear (c.ceilingDb))
            << c.name;
    }
}

struct QuarterRateCase
{
    bool truePeak;
    bool expectOverCeiling;
};

class LimiterQuarterRateSine : public ::testing::TestWithParam<QuarterRateCase>
{
};

TEST_P (LimiterQuarterRateSine, BetweenSamplePeaksPassOnlyInSamplePeakMode)
{
    // Samples sit at +-0.707 while the waveform peaks at 1.0 halfway between them.
    const auto input = sine (1, 8000, 0.25, 1.0, pi / 4.0);
    LimiterHarness h (48000.0, 1);
    const auto r = h.run (input, GetParam().truePeak, -1.0f);

    const TruePeakReference reference;
    // Measured in the middle of the signal, well after the limiter has settled and away from both
    // ends.
    const double peak = reference.truePeak (r.output[0], 4000, 6000);
    // The samples at 0.707 lie below the 0.891 ceiling, so sample-peak mode lets the sine through
    // with its peak of about 1.0, over the 0.98 asked for here.
    if (GetParam().expectOverCeiling)
        EXPECT_GT (peak, ceilingLinear (-1.0f) * 1.1);
    else
        EXPECT_LT (peak, ceilingLinear (-1.0f));
}

INSTANTIATE_TEST_SUITE_P (Modes, LimiterQuarterRateSine,
                          ::testing::Values (QuarterRateCase{false, true}, QuarterRateCase{true, false}),
                          [] (const auto& info)
                          { return std::string (info.param.truePeak ? "TruePeak" : "SamplePeak"); });

//==============================================================================
TEST (LimiterEngage, ExactlyZeroEngageHoldsUnityAndLimitingResumesAtOnce)
{
    LimiterHarness h (48000.0);
    const auto input = noise (2, 30000, 2.5, 11);
    const float threshold = limitThresholdFor (-1.0f, false) * (1.0f + 4e-7f);
    float in[2], out[2];

    for (size_t i = 0; i < input[0].size(); ++i)
    {
        // Stretches of 5000 samples alternate, starting engaged: off from 5000 to 9999, on again
        // at 10000.
        const bool off = (i / 5000) % 2 == 1;
        in[0] = input[0][i];
        in[1] = input[1][i];
        const double g = h.step (in, out, false, -1.0f, off);
        if (off)
            ASSERT_EQ (g, 1.0) << "sample " << i;
        else if (i >= (size_t) h.latency)
        {
            // The window and average kept running, so the first engaged sample is already limited.
            ASSERT_LE (std::fabs (out[0]), threshold) << "sample " << i;
            ASSERT_LE (std::fabs (out[1]), threshold) << "sample " << i;
        }
    }
}

TEST (LimiterModeSwitch, GainCarriesOnWithoutAJump)
{
    // The quarter-rate sine needs no gain in sample-peak mode and about 0.8 in true-peak mode.
    LimiterHarness h (48000.0, 1);
    const auto input = sine (1, 40000, 0.25, 1.0, pi / 4.0);
    // The average spans lookahead + 1 values, so one sample can move it by at most this share of
    // the whole reduction.
    const auto maxStep = 1.0 / (double) (h.lookahead + 1);
    float out = 0.0f;
    std::vector<double> gains;

    for (size_t i = 0; i < input[0].size(); ++i)
    {
        // True-peak mode is on only from 10000 to 29999, so the signal crosses a switch in each
        // direction.
        const bool truePeak = i >= 10000 && i < 30000;
        gains.push_back (h.step (&input[0][i], &out, truePeak, -1.0f));
    }

    EXPECT_EQ (gains[9999], 1.0);
    EXPECT_LT (gains[29999], 0.86);
    // Scaling by the reduction reached makes the bound tight: at a gain of 0.8 and a lookahead of
    // 72 a step may be at most 0.2 / 73, about 0.0027.
    for (size_t i = 1; i < gains.size(); ++i)
        ASSERT_LE (std::abs (gains[i] - gains[i - 1]), maxStep * (1.0 - gains[29999]) + 1e-9) << "sample " << i;
    // Back in sample-peak mode nothing needs reducing, so the gain must have begun to climb.
    EXPECT_GT (gains.back(), gains[29999]);
}

TEST (LimiterReset, StartsAfreshLikeANewLimiter)
{
    const auto first = bursts (2, 10000, 21);
    const auto second = bursts (2, 10000, 22);

    LimiterHarness used (44100.0);
    used.run (first, true, -1.0f);
    // The first signal leaves levels, window and gain in use; whatever reset missed would show in
    // the second run.
    used.reset();
    EXPECT_EQ (used.limiter.getGain(), 1.0);
    const auto again = used.run (second, true, -1.0f);

    LimiterHarness fresh (44100.0);
    const auto expected = fresh.run (second, true, -1.0f);
    // Vectors compare element by element with ==, so there is no tolerance for a slow drift
    // either.
    EXPECT_EQ (again.gains, expected.gains);
    EXPECT_EQ (again.output, expected.output);
}

TEST (LimiterPrepare, SetsLookaheadAndReleaseAndRecoversFromAnUnpreparedStart)
{
    TruePeakLimiter limiter;
    EXPECT_EQ (limiter.getReleaseCoefficient(), 0.001);
    // Used before prepare it must still work within its default sizes.
    for (std::int64_t t = 0; t < 500; ++t)
    {
        // The order within a sample is fixed: detect feeds the level in, then computeGain turns it
        // into a gain. Every third value, 2.0, is far over the 0.8 threshold, so the limiter has
        // real work to do.
        limiter.detect (0, t % 3 == 0 ? 2.0 : -0.1, true, 0.8f);
        const double g = limiter.computeGain (0.8f, t, false);
        ASSERT_TRUE (g > 0.0 && g <= 1.0);
    }

    limiter.prepare (48000.0, 0);
    // A lookahead of 0 is raised to 1.
    EXPECT_EQ (limiter.getLookahead(), 1);
    // Preparing also drops the reduction left over from the loop above.
    EXPECT_EQ (limiter.getGain(), 1.0);
    EXPECT_DOUBLE_EQ (limiter.getReleaseCoefficient(), 1.0 - aurvel::exactExp (-1.0 / (0.15 * 48000.0)));
}

//==============================================================================
TEST (LimiterRobustness, ExtremeAndRandomInputNeverGiveANaNGain)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::uniform_int_distribution<int> kind (0, 6);
    std::uniform_int_distribution<int> coin (0, 9);

    TruePeakLimiter limiter;
    limiter.prepare (44100.0, 66);
    bool truePeak = true;
    float threshold = limitThresholdFor (-1.0f, true);

    for (std::int64_t t = 0; t < 400000; ++t)
    {
        // Mode and threshold are drawn anew every 2000 samples, with ceilings from -3 to 0 dB. The
        // material changes every 3000, so most redraws fall in the middle of a stretch.
        if (t % 2000 == 0)
        {
            truePeak = coin (rng) < 7;
            threshold = limitThresholdFor ((float) (-1.5 + 1.5 * u (rng)), truePeak);
        }

        const int k = (int) ((t / 3000) % 7);
        for (int c = 0; c < 2; ++c)
        {
            double x = 0.0;
            switch (k)
            {
                case 0:
                    x = u (rng);
                    break;
                case 1:
                    x = (t / 10) % 2 == 0 ? 1.0 : -1.0;
                    break;
                case 2:
                    // Within float's range, but far enough over the threshold to push the gain
                    // almost to zero.
                    x = (t % 2 == 0 ? 1e30 : -1e30);
                    break;
                case 3:
                    x = 1e30 * u (rng);
                    break;
                case 4:
                    x = (coin (rng) == 0) ? 1e300 * u (rng) : u (rng);
                    break; // beyond float: infinity in the detector
                case 5:
                    // 1e-40 is below the smallest normal float, so the detector gets subnormal
                    // values among zeros.
                    x = (kind (rng) == 0) ? 1e-40 : 0.0;
                    break;
                default:
                    x = 50.0 * u (rng);
                    break;
            }
            limiter.detect (c, x, truePeak, threshold);
        }

        // The coin is tossed before k is tested, so the random sequence advances equally for each
        // kind of material. Only the last kind is ever disengaged, on about one sample in ten.
        const double g = limiter.computeGain (threshold, t, coin (rng) == 0 && k == 6);
        ASSERT_FALSE (std::isnan (g)) << "sample " << t;
        // Zero is allowed: the threshold divided by an infinite level gives exactly that.
        ASSERT_GE (g, 0.0) << "sample " << t;
        ASSERT_LE (g, 1.0 + 1e-9) << "sample " << t;
    }

    // Back to ordinary material, it recovers fully.
    for (std::int64_t t = 400000; t < 800000; ++t)
    {
        // The sample index carries on from 400000 without a gap. Another 400000 samples are about
        // 60 release time constants at 44.1 kHz, ample for the gain to return even from zero.
        limiter.detect (0, 0.1 * u (rng), true, threshold);
        limiter.computeGain (threshold, t, false);
    }
    EXPECT_GT (limiter.getGain(), 0.999);
}
