/*
 * Feeds synthetic tones to the loudness meter and checks its figures, the level match derived from
 * them and the way the monitor uses such a match. OutputLoudness takes processed and dry samples
 * together, publishes both loudnesses to MeterReadings and yields a match in dB; HearMonitor takes
 * a hear mode, a match and a smoothing coefficient at each step, then blends or scales what is
 * heard. A sample needs addSample followed by advance, or addRun does both for a whole chunk, and
 * state carries over from one call to the next.
 */
#include "OutputLoudness.h"

#include "HearMonitor.h"
#include "LevelUnits.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace aurvel
{
namespace
{
constexpr double rate = 48000.0;

// Feeds processed = dry · gain for the given time, a 1 kHz sine in the chosen channels.
void feed (OutputLoudness& loudness, MeterReadings& meters, double seconds, double dryAmplitude, double processedGain,
           bool left = true, bool right = true)
{
    const int n = (int) (seconds * rate);
    const auto tone = test::sine (1000.0, dryAmplitude, rate, n);
    for (int i = 0; i < n; ++i)
    {
        const double x = tone[(size_t) i];
        const StereoDouble dry (left ? x : 0.0, right ? x : 0.0);
        loudness.addSample (dry * StereoDouble (processedGain), dry, true);
        loudness.advance (meters);
    }
}

TEST (OutputLoudness, FullScaleSineReadsThisWeightingsShortTermLoudness)
{
    struct Case
    {
        bool left, right;
        double lufs;
    };
    // Two equal channels carry twice the power of one, which adds 10·log10(2) = 3.01 dB: -3.26
    // becomes -0.25.
    for (const Case c : {Case{true, false, -3.26}, Case{true, true, -0.25}})
    {
        OutputLoudness loudness;
        loudness.prepare (rate);
        MeterReadings meters;
        feed (loudness, meters, 3.5, 1.0, 1.0, c.left, c.right);
        EXPECT_NEAR (meters.outputLufs.load(), c.lufs, 0.02);
        EXPECT_NEAR (meters.inputLufs.load(), c.lufs, 0.02);
    }
}

TEST (OutputLoudness, MatchFollowsTheDifferenceWithinItsLimits)
{
    struct Case
    {
        double louderByDb, matchDb;
    };
    // The match is the negated difference, held between -30 and 0 dB: 40 dB louder stops at -30,
    // and an output 5 dB quieter than the input is not turned up.
    for (const Case c : {Case{8.0, -8.0}, Case{40.0, -30.0}, Case{-5.0, 0.0}, Case{0.0, 0.0}})
    {
        OutputLoudness loudness;
        loudness.prepare (rate);
        MeterReadings meters;
        feed (loudness, meters, 3.5, 0.02, std::pow (10.0, c.louderByDb / 20.0));
        EXPECT_NEAR (loudness.getMatchDb(), c.matchDb, 1e-6) << c.louderByDb;
    }
}

TEST (OutputLoudness, SilenceReadsTheFloorAndKeepsTheMatch)
{
    OutputLoudness loudness;
    loudness.prepare (rate);
    MeterReadings meters;
    feed (loudness, meters, 3.5, 0.05, std::pow (10.0, 8.0 / 20.0));
    ASSERT_NEAR (loudness.getMatchDb(), -8.0, 1e-6);

    // Goes on with the same meter, so 3.5 s of silence must push the tone out of the window
    // completely. The floor of -200.691 equals -0.691 + 10·log10(1e-20), and a match taken from
    // two such floors would be 0 instead of the -8 that has to stay.
    feed (loudness, meters, 3.5, 0.0, 1.0);
    EXPECT_FLOAT_EQ (meters.outputLufs.load(), -200.691f);
    EXPECT_FLOAT_EQ (meters.inputLufs.load(), -200.691f);
    EXPECT_NEAR (loudness.getMatchDb(), -8.0, 1e-6);
}

TEST (OutputLoudness, FirstFigureAfterOneBlock)
{
    OutputLoudness loudness;
    loudness.prepare (rate);
    MeterReadings meters;
    const int blockLength = (int) (0.1 * rate);
    for (int i = 0; i < blockLength; ++i)
    {
        // Checked before the sample goes in: after 4799 samples the meter still has its starting
        // value, and the 4800th, which completes 0.1 s at 48 kHz, brings the first figure.
        ASSERT_EQ (meters.outputLufs.load(), -70.0f) << i;
        loudness.addSample (StereoDouble (0.5), StereoDouble (0.5), true);
        loudness.advance (meters);
    }
    EXPECT_NE (meters.outputLufs.load(), -70.0f);
}

// A chunk at a time, the figures and each sample's match have the bits of sample after sample, across
// block boundaries, in stereo and mono.
TEST (OutputLoudness, RunsGiveTheBitsOfSampleAfterSample)
{
    for (bool stereo : {true, false})
    {
        OutputLoudness single, chunked;
        single.prepare (rate);
        chunked.prepare (rate);
        MeterReadings singleMeters, chunkedMeters;
        const int n = (int) (1.3 * rate);
        const auto dry = test::sine (210.0, 0.4, rate, n), wet = test::sine (1700.0, 0.7, rate, n);
        std::vector<float> processed (2 * (size_t) n), input (2 * (size_t) n);
        for (int i = 0; i < n; ++i)
        {
            input[2 * (size_t) i] = (float) dry[(size_t) i];
            input[2 * (size_t) i + 1] = (float) (0.5 * wet[(size_t) i]);
            processed[2 * (size_t) i] = (float) (wet[(size_t) i] * (1.0 + (double) i / n));
            processed[2 * (size_t) i + 1] = (float) dry[(size_t) i];
        }
        const auto* p = reinterpret_cast<const float (*)[2]> (processed.data());
        const auto* d = reinterpret_cast<const float (*)[2]> (input.data());
        std::vector<double> matches ((size_t) n);
        // Run lengths go 1, 8, 15 up to 99, then 9, 16 and on, never above 103, so block
        // boundaries fall at varied places inside the runs.
        for (int start = 0, length = 1; start < n; start += length, length = length % 97 + 7)
        {
            const int run = std::min (length, n - start);
            chunked.addRun (p + start, d + start, run, stereo, matches.data() + start, chunkedMeters);
            for (int i = start; i < start + run; ++i)
            {
                // The match is read before the sample is added: a sample's own match comes from
                // what preceded it, and addRun must keep that order.
                ASSERT_EQ (matches[(size_t) i], single.getMatchDb()) << i;
                single.addSample (StereoDouble (p[i][0], p[i][1]), StereoDouble (d[i][0], d[i][1]), stereo);
                single.advance (singleMeters);
            }
            ASSERT_EQ (chunkedMeters.outputLufs.load(), singleMeters.outputLufs.load()) << start;
            ASSERT_EQ (chunkedMeters.inputLufs.load(), singleMeters.inputLufs.load()) << start;
        }
        // Without a real figure, the comparisons above would only have matched two untouched
        // meters.
        EXPECT_NE (singleMeters.outputLufs.load(), unmeasuredLufs);
    }
}

TEST (HearMonitor, ProcessedPlaysTheOutputUntouched)
{
    HearMonitor hear;
    hear.reset();
    for (int i = 0; i < 100; ++i)
    {
        hear.step (Processed, -8.0, 0.999);
        ASSERT_EQ (hear.heard (0.123f, -0.5f), 0.123f);
    }
}

TEST (HearMonitor, BeforeFadesWithTheSmoothingThenPlaysTheInputExactly)
{
    const double c = onePoleCoefficient (0.02, rate);
    HearMonitor hear;
    hear.reset();
    int steps = 0;
    double expected = 0.0;
    while (hear.getBeforeMix() != 1.0 && steps < 100000)
    {
        hear.step (Before, 0.0, c);
        expected = 1.0 + c * (expected - 1.0);
        ++steps;
        // The last step jumps to exactly 1 while the formula is still slightly below it, so that
        // step is left out.
        if (hear.getBeforeMix() != 1.0)
        {
            ASSERT_DOUBLE_EQ (hear.getBeforeMix(), expected);
        }
    }
    // 1 - c^n falls within 0.000001 of 1 after ln(1e6) time constants, about 276 ms.
    EXPECT_NEAR (steps / rate, 0.02 * std::log (1e6), 0.001);
    for (float d : {0.25f, -0.9f, 1e-3f})
        EXPECT_EQ (hear.heard (0.7f, d), d);
}

TEST (HearMonitor, SameLoudTurnsTheOutputDownByTheMatch)
{
    HearMonitor hear;
    hear.reset();
    for (int i = 0; i < 48000; ++i)
        hear.step (SameLoud, -8.0, onePoleCoefficient (0.02, rate));
    // 48000 steps are fifty time constants of 0.02 s, by which point the gain must be the exact
    // target, 10^(-0.4) or about 0.398, and not merely close to it.
    EXPECT_EQ (hear.getMatchGain(), std::pow (10.0, -8.0 / 20.0));
    EXPECT_NEAR (hear.heard (0.5f, 0.1f), 0.5 * std::pow (10.0, -8.0 / 20.0), 1e-7);
}

TEST (HearMonitor, SnapJumpsStraightToBefore)
{
    HearMonitor hear;
    hear.reset();
    // No step is called in between: snap alone must set the mix, to 1 for Before and to 0 for
    // SameLoud.
    hear.snap (Before);
    EXPECT_EQ (hear.heard (0.7f, 0.2f), 0.2f);
    hear.snap (SameLoud);
    EXPECT_EQ (hear.getBeforeMix(), 0.0);
}

} // namespace
} // namespace aurvel
