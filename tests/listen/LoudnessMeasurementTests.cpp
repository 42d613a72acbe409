/*
 * Checks measureLoudness against levels worked out separately, for sines and noise built in
 * memory. Audio holds the channels and makes the call, while sineLoudness predicts the result for
 * a steady sine from the coefficients that designKWeighting returns. The tests go from block
 * lengths and refused arguments, through levels and channel sums, to the two gates that leave
 * quiet blocks out. A result of -120 stands for nothing measured throughout. Noise comes from
 * fixed seeds, and most of its checks compare two measurements instead of relying on an absolute
 * level.
 */
#include "Filters.h"
#include "LoudnessMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

using aurvel::measureLoudness;

namespace
{
const double pi = std::acos (-1.0);

// Channels of equal length, silent until a test writes to them. Tests may replace or shorten a
// channel, but must keep the lengths equal, because loudness takes its sample count from channel
// 0.
struct Audio
{
    std::vector<std::vector<float>> channels;

    Audio (int numChannels, size_t length) : channels ((size_t) numChannels, std::vector<float> (length, 0.0f)) {}

    // A negative numSamples means the whole buffer, so a negative count cannot reach
    // measureLoudness this way; the test of unusable arguments calls it directly for that reason.
    // At least one channel must exist.
    double loudness (double sampleRate, int numSamples = -1) const
    {
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back (c.data());
        return measureLoudness (pointers.data(), (int) pointers.size(),
                                numSamples < 0 ? (int) channels[0].size() : numSamples, sampleRate);
    }
};

// Overwrites the samples from `from` up to but not including `to`. The phase counts from index 0,
// not from `from`, so two stretches of the same frequency join without a phase jump even when
// their amplitudes differ.
void writeSine (std::vector<float>& x, size_t from, size_t to, double frequency, double sampleRate, double amplitude)
{
    for (size_t i = from; i < to; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) i / sampleRate));
}

// Magnitude of the K-weighting at one frequency, from the coefficients' transfer function.
double kWeightingGain (double frequency, double sampleRate)
{
    const auto k = aurvel::designKWeighting (sampleRate);
    // z1 is a delay of one sample at this frequency, a point on the unit circle. Each stage's
    // response is its numerator over its denominator there, with the leading denominator
    // coefficient taken as 1. The stages run in series, so their magnitudes multiply.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto response = [&] (const aurvel::BiquadCoefficients& c)
    { return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1); };
    return std::abs (response (k.stage1) * response (k.stage2));
}

// The loudness of a steady sine of this amplitude in this many channels.
double sineLoudness (double amplitude, int channels, double frequency, double sampleRate)
{
    const double g = kWeightingGain (frequency, sampleRate);
    // A sine of amplitude A has mean power A * A / 2, the weighting multiplies it by g * g, and
    // channels add as powers. Two channels at amplitude 1 give 2 * 1 / 2 = 1, so their level is
    // just the weighting gain in dB less 0.691, the fixed offset of the loudness formula.
    return 10.0 * std::log10 (channels * amplitude * amplitude / 2.0 * g * g) - 0.691;
}
} // namespace

//==============================================================================
TEST (LoudnessBlocks, ShorterThanOneBlockMeasuresNothing)
{
    // At 22051.3 Hz a block is 8820.52 samples long and is cut to 8820. The odd rate is there so
    // that rounding up would be noticed.
    for (const double rate : {44100.0, 48000.0, 96000.0, 22051.3})
    {
        const int blockLength = (int) (0.4 * rate);
        Audio a (2, (size_t) blockLength);
        writeSine (a.channels[0], 0, (size_t) blockLength, 997.0, rate, 1.0);
        writeSine (a.channels[1], 0, (size_t) blockLength, 997.0, rate, 1.0);

        // One sample short of a block must give nothing, even for a full-scale sine.
        EXPECT_EQ (a.loudness (rate, blockLength - 1), -120.0) << rate;
        // Exactly one block is a measurement.
        EXPECT_NEAR (a.loudness (rate, blockLength), sineLoudness (1.0, 2, 997.0, rate), 0.03) << rate;
    }
}

TEST (LoudnessBlocks, BlockAndHopLengthsAreTruncatedAndOnlyWholeBlocksCount)
{
    // Sound only in the last hop: it exists for the measurement only once a second whole block fits.
    for (const double rate : {48000.0, 44100.0, 22051.3, 22056.0})
    {
        const int blockLength = (int) (0.4 * rate);
        const int hop = (int) (0.1 * rate);
        Audio a (1, (size_t) (blockLength + hop));
        writeSine (a.channels[0], (size_t) blockLength, a.channels[0].size(), 997.0, rate, 0.5);

        EXPECT_EQ (a.loudness (rate, blockLength + hop - 1), -120.0) << rate;
        // A quarter of the second block sounds, which puts it near -15 LUFS, while the silent
        // first block is gated out.
        EXPECT_GT (a.loudness (rate, blockLength + hop), -20.0) << rate;
    }
}

// Channel 0 carries a full-scale sine, so with good arguments the result would be far above -120.
// Each call spoils one argument, and -120 can then come only from that one being refused.
TEST (LoudnessBlocks, UnusableArgumentsMeasureNothing)
{
    Audio a (2, 48000);
    writeSine (a.channels[0], 0, 48000, 997.0, 48000.0, 1.0);
    const float* pointers[] = {a.channels[0].data(), a.channels[1].data()};

    EXPECT_EQ (measureLoudness (pointers, 0, 48000, 48000.0), -120.0);
    EXPECT_EQ (measureLoudness (nullptr, 2, 48000, 48000.0), -120.0);
    EXPECT_EQ (measureLoudness (pointers, 2, -5, 48000.0), -120.0);
    EXPECT_EQ (measureLoudness (pointers, 2, 48000, 0.0), -120.0);
    EXPECT_EQ (measureLoudness (pointers, 2, 48000, -48000.0), -120.0);
    EXPECT_EQ (measureLoudness (pointers, 2, 48000, std::numeric_limits<double>::quiet_NaN()), -120.0);
    EXPECT_EQ (measureLoudness (pointers, 2, 48000, 5.0), -120.0); // a hop shorter than one sample
}

//==============================================================================
TEST (LoudnessLevels, SilenceAndSoundsUnderTheAbsoluteGateMeasureNothing)
{
    Audio a (2, 96000);
    EXPECT_EQ (a.loudness (48000.0), -120.0);

    writeSine (a.channels[0], 0, 96000, 997.0, 48000.0, 1e-4); // about -83 LUFS
    EXPECT_EQ (a.loudness (48000.0), -120.0);
}

// One row of the table below: how many of the two channels sound, and the level expected in LUFS.
struct SineCase
{
    double sampleRate;
    int soundingChannels;
    double expectedLufs;
};

class LoudnessOfASine : public ::testing::TestWithParam<SineCase>
{
};

// The fixed number guards against an error shared by the formula and the measurement, since both
// may rest on the same coefficients. The formula then allows a tighter tolerance than the rounded
// number. Channels that do not sound stay in the buffer as silence.
TEST_P (LoudnessOfASine, MatchesTheWeightingAtItsFrequency)
{
    const auto& c = GetParam();
    const auto length = (size_t) (2.0 * c.sampleRate);
    Audio a (2, length);
    for (int ch = 0; ch < c.soundingChannels; ++ch)
        writeSine (a.channels[(size_t) ch], 0, length, 997.0, c.sampleRate, 1.0);

    const double measured = a.loudness (c.sampleRate);
    EXPECT_NEAR (measured, c.expectedLufs, 0.01);
    EXPECT_NEAR (measured, sineLoudness (1.0, c.soundingChannels, 997.0, c.sampleRate), 0.005);
}

// The rate is cast to int because GoogleTest names allow no decimal point, giving names such as
// 48000Hz2Channels.
INSTANTIATE_TEST_SUITE_P (FullScale997Hz, LoudnessOfASine,
                          ::testing::Values (SineCase{48000.0, 2, -0.26}, SineCase{48000.0, 1, -3.27},
                                             SineCase{44100.0, 2, -0.26}, SineCase{44100.0, 1, -3.27}),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) info.param.sampleRate) + "Hz" +
                                     std::to_string (info.param.soundingChannels) + "Channels";
                          });

TEST (LoudnessLevels, ALongSteadySineStaysExactOverManyBlocks)
{
    // Three hundred blocks of running sum must neither lose nor keep a single sample's power.
    const double rate = 48000.0;
    const auto length = (size_t) (30.0 * rate);
    Audio a (1, length);
    writeSine (a.channels[0], 0, length, 997.0, rate, 0.7);
    EXPECT_NEAR (a.loudness (rate), sineLoudness (0.7, 1, 997.0, rate), 0.002);
}

TEST (LoudnessLevels, ScalingByATenthIsExactlyTwentyDecibels)
{
    // Samples that are multiples of 10 / 2^20 scale by a tenth without rounding.
    const double rate = 48000.0;
    Audio full (2, 96000), tenth (2, 96000);
    for (size_t i = 0; i < 96000; ++i)
    {
        const double s = std::sin (2.0 * pi * 997.0 * (double) i / rate) +
                         0.3 * std::sin (2.0 * pi * 61.0 * (double) i / rate + 1.0);
        // s stays within 1.3 either way, so q is a whole number of at most 104857 in size. Ten
        // times that is 1048570, still under 2^20, so both q and 10 * q fit a float's 24-bit
        // mantissa and dividing by 2^20 is exact.
        const double q = std::round (s / 1.3 * 104857.0);
        full.channels[0][i] = (float) (q * 10.0 / 1048576.0);
        tenth.channels[0][i] = (float) (q / 1048576.0);
        full.channels[1][i] = full.channels[0][i] * 0.5f;
        tenth.channels[1][i] = tenth.channels[0][i] * 0.5f;
    }
    // If this fails, the material is inexact and the tight tolerance below would say nothing about
    // the measurement.
    ASSERT_EQ (tenth.channels[0][1234] * 10.0, (double) full.channels[0][1234]);

    EXPECT_NEAR (full.loudness (rate) - tenth.loudness (rate), 20.0, 1e-9);
}

// Equal channels must add as plain powers: two give 3.01 dB more than one, four give 6.02 and five
// 6.99. Going up to five also shows that later channels get no extra weight.
TEST (LoudnessLevels, ChannelPowersAdd)
{
    const double rate = 44100.0;
    std::mt19937 rng (5);
    std::normal_distribution<double> n (0.0, 0.2);
    std::vector<float> content (132300);
    for (auto& x : content)
        x = (float) n (rng);

    Audio one (1, content.size());
    one.channels[0] = content;
    const double single = one.loudness (rate);

    for (const int count : {2, 3, 4, 5})
    {
        Audio many (count, content.size());
        for (auto& c : many.channels)
            c = content;
        EXPECT_NEAR (many.loudness (rate) - single, 10.0 * std::log10 ((double) count), 1e-9) << count << " channels";
    }

    // A silent second channel adds nothing, whichever side it is on.
    Audio leftOnly (2, content.size()), rightOnly (2, content.size());
    leftOnly.channels[0] = content;
    rightOnly.channels[1] = content;
    EXPECT_NEAR (leftOnly.loudness (rate), single, 1e-12);
    EXPECT_NEAR (rightOnly.loudness (rate), single, 1e-12);
}

// The comparison is exact, so a bad sample has to be replaced by zero before filtering. Let
// through, a NaN would stay in a recursive filter's memory and spoil every later block.
TEST (LoudnessLevels, NonFiniteSamplesCountAsSilence)
{
    const double rate = 48000.0;
    Audio clean (2, 144000);
    writeSine (clean.channels[0], 0, 144000, 440.0, rate, 0.5);
    clean.channels[1] = clean.channels[0];
    // The copy is made before the loop, which then puts the bad value into one buffer and a zero
    // into the other at the same place.
    Audio dirty = clean;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        size_t channel, index;
        float value;
    } spoilt[]{
        {0, 100, nan},
        {0, 50000, inf},
        {1, 50001, -inf},
        {1, 143999, nan},
    };
    for (const auto& s : spoilt)
    {
        dirty.channels[s.channel][s.index] = s.value;
        clean.channels[s.channel][s.index] = 0.0f;
    }

    EXPECT_EQ (dirty.loudness (rate), clean.loudness (rate));
}

//==============================================================================
namespace
{
// Loud noise for three seconds, then a passage at the given level relative to it, then loud noise again.
Audio withPassage (double passageDb, double rate)
{
    const auto part = (size_t) (3.0 * rate);
    Audio a (2, 3 * part);
    std::mt19937 rng (9);
    std::normal_distribution<double> n (0.0, 0.25);
    const double passageGain = std::isfinite (passageDb) ? std::pow (10.0, passageDb / 20.0) : 0.0;
    for (size_t i = 0; i < a.channels[0].size(); ++i)
    {
        // A random number is drawn for every sample, even when the gain is zero. The loud parts
        // are therefore identical for any passage level, which lets loudPartOnly serve as the
        // yardstick for all cases.
        const double g = (i >= part && i < 2 * part) ? passageGain : 1.0;
        for (auto& c : a.channels)
            c[i] = (float) (g * n (rng));
    }
    return a;
}

// The first three seconds of the same seeded noise, measured without a passage in the buffer.
double loudPartOnly (double rate)
{
    const auto part = (size_t) (3.0 * rate);
    auto a = withPassage (0.0, rate);
    for (auto& c : a.channels)
        c.resize (part);
    return a.loudness (rate);
}
} // namespace

TEST (LoudnessGating, GapsAndQuietPassagesAreLeftOut)
{
    const double rate = 48000.0;
    const double loud = loudPartOnly (rate);

    // The bounds are absolute levels built around the loud part's own loudness.
    struct Case
    {
        double passageDb;
        double lowest;
        double highest;
    };
    // Blocks straddling a passage's edges still partly count, so the gated result sits a little under the loud part.
    const Case cases[]{
        {-INFINITY, loud - 0.3, loud + 0.05}, // a silent gap: absolute gate
        {-60.0, loud - 0.3, loud + 0.05},     // above -70 LUFS but far under the relative gate
        {-20.0, loud - 0.3, loud + 0.05},
        {-5.0, loud - 1.4, loud - 0.9}, // within 10 LU: kept; a third of the time at -5 dB gives about -1.1
    };

    // For the -5 dB passage the power is 0.316 of the loud part, so the mean is (2 + 0.316) / 3 =
    // 0.772, or -1.12 dB. The quieter passages would pull the level down by about 1.7 dB if their
    // blocks were counted.
    for (const auto& c : cases)
    {
        const double measured = withPassage (c.passageDb, rate).loudness (rate);
        EXPECT_GE (measured, c.lowest) << c.passageDb;
        EXPECT_LE (measured, c.highest) << c.passageDb;
    }
}

TEST (LoudnessGating, TheAbsoluteGateHoldsWhenTheRelativeGateIsLower)
{
    // Half at -65 LUFS and half at -72: the relative gate alone (near -75) would let the quieter half in.
    const double rate = 48000.0;
    const auto half = (size_t) (3.0 * rate);
    // Amplitude and level move together in dB, so the gap between the wanted level and that of a
    // sine of amplitude 1 gives the amplitude directly.
    const double louder = std::pow (10.0, (-65.0 - sineLoudness (1.0, 1, 997.0, rate)) / 20.0);
    const double quieter = std::pow (10.0, (-72.0 - sineLoudness (1.0, 1, 997.0, rate)) / 20.0);
    Audio a (1, 2 * half);
    writeSine (a.channels[0], 0, half, 997.0, rate, louder);
    writeSine (a.channels[0], half, 2 * half, 997.0, rate, quieter);

    // Had the quieter half been let in, the mean power would be about -67.2 LUFS, far outside the
    // tolerance.
    EXPECT_NEAR (a.loudness (rate), -65.0, 0.3);
}

TEST (LoudnessGating, AveragesPowerNotDecibels)
{
    // Two equally long halves 6 dB apart: the power mean sits 2.04 dB under the louder half, a decibel mean would
    // give 3.
    const double rate = 48000.0;
    const auto half = (size_t) (4.0 * rate);
    Audio a (1, 2 * half);
    writeSine (a.channels[0], 0, half, 997.0, rate, 1.0);
    writeSine (a.channels[0], half, 2 * half, 997.0, rate, 0.5);

    const double louder = sineLoudness (1.0, 1, 997.0, rate);
    // The powers are 1 and 0.25, their mean is 0.625, and 10 * log10(1.6) = 2.04. The quieter half
    // is kept because it lies only 6 dB down, above the relative gate.
    EXPECT_NEAR (a.loudness (rate), louder - 10.0 * std::log10 (2.0 / 1.25), 0.05);
}

TEST (LoudnessGating, OnlyTheFlatBufferCounts)
{
    const double rate = 44100.0;
    auto a = withPassage (-5.0, rate);
    const double whole = a.loudness (rate);
    EXPECT_EQ (a.loudness (rate), whole); // pure: the same answer every time

    // Measuring a prefix ignores everything after it.
    const int prefix = (int) (2.5 * rate);
    // This buffer really ends at the prefix, so exact equality shows that samples beyond
    // numSamples have no influence, although they exist in the longer one.
    Audio cut (2, (size_t) prefix);
    for (size_t c = 0; c < 2; ++c)
        std::copy (a.channels[c].begin(), a.channels[c].begin() + prefix, cut.channels[c].begin());
    EXPECT_EQ (a.loudness (rate, prefix), cut.loudness (rate));
}
