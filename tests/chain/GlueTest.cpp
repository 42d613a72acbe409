#include "Glue.h"

#include "BlockAmounts.h"
#include "Filters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel
{
namespace
{
constexpr double rate = 48000.0;
const ChainTuning tuning;

// A glue stage set up as the chain sets it for this push and mode.
Glue glueFor (float push, int mode)
{
    ChainSettings s;
    s.push = push;
    s.glueMode = mode;
    const BlockAmounts a = computeBlockAmounts (s, tuning);
    Glue g;
    g.prepare (rate);
    g.setMode (a.glueMode);
    g.setAmounts (a.glueAmount, a.glueThresholdOffsetDb, tuning);
    return g;
}

Bands lowOnly (double level)
{
    return { StereoDouble (level, -level), StereoDouble(), StereoDouble(), StereoDouble() };
}

double settle (Glue& g, const Bands& input, int samples = 48000)
{
    for (int i = 0; i < samples; ++i)
    {
        Bands b = input;
        g.process (b);
    }
    return g.getReductionDb (0);
}

struct SteadyCase
{
    int mode;
    double reductionDb;
};

class GlueOnASteadyLowTone : public testing::TestWithParam<SteadyCase> {};

// A low band peaking at -12 dBFS at push 100 %: 12 dB over at ratio 2 (Dynamic), 8 dB over at 1.6 (Light), 16 dB over at 2.6 (Tight).
TEST_P (GlueOnASteadyLowTone, SettlesOnTheStaticCurve)
{
    const SteadyCase c = GetParam();
    Glue g = glueFor (1.0f, c.mode);
    EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0))), c.reductionDb, 0.01);

    Bands b = lowOnly (0.25);
    g.process (b);
    EXPECT_NEAR (b.low.left(), 0.25 * dbToGain (-g.getReductionDb (0)), 1e-6);
    EXPECT_EQ (g.getReductionDb (1), 0.0f);
    EXPECT_EQ (g.getReductionDb (2), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Modes, GlueOnASteadyLowTone,
                          testing::Values (SteadyCase { 2, 6.0 }, SteadyCase { 1, 3.0 }, SteadyCase { 3, 16.0 - 16.0 / 2.6 }, SteadyCase { 0, 0.0 }));

TEST (Glue, SoftKneeAroundTheThreshold)
{
    // Low band threshold -24 dBFS, ratio 2 at push 100 % Dynamic.
    struct Case { double overDb, reductionDb; };
    for (const Case c : { Case { -4.0, 0.0 }, Case { -3.0, 0.0 }, Case { 0.0, 0.375 }, Case { 3.0, 1.5 }, Case { 6.0, 3.0 } })
    {
        Glue g = glueFor (1.0f, 2);
        EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, (-24.0 + c.overDb) / 20.0))), c.reductionDb, 0.005) << c.overDb;
    }
}

TEST (Glue, NoSqueezeAtPushZeroOrWhenOff)
{
    for (const auto& [push, mode] : { std::pair { 0.0f, 2 }, { 0.0f, 3 }, { 2.0f, 0 } })
    {
        Glue g = glueFor (push, mode);
        for (int i = 0; i < 4800; ++i)
        {
            Bands b { StereoDouble (0.9, -0.7), StereoDouble (0.5, 0.1), StereoDouble (-0.4, 0.8), StereoDouble (0.99, 0.2) };
            const Bands before = b;
            g.process (b);
            ASSERT_EQ (b.low.left(), before.low.left());
            ASSERT_EQ (b.highMid.right(), before.highMid.right());
            ASSERT_EQ (b.high.left(), before.high.left());
        }
        for (int band = 0; band < Glue::numBands; ++band)
            EXPECT_EQ (g.getReductionDb (band), 0.0f) << push << " " << mode;
    }
}

TEST (Glue, MidBandDetectsLowMidAndHighMidTogether)
{
    Glue g = glueFor (1.0f, 2);
    // Each half alone sits at the -26 dBFS threshold; their sum is 6 dB over it.
    const double half = 0.5 * std::pow (10.0, -20.0 / 20.0);
    for (int i = 0; i < 48000; ++i)
    {
        Bands b { StereoDouble(), StereoDouble (half), StereoDouble (half), StereoDouble() };
        g.process (b);
    }
    EXPECT_NEAR (g.getReductionDb (1), 3.0, 0.01);
}

// One loud sample holds the level for the 20 sub-blocks of the window: the reduction keeps
// rising for about 20 ms, then releases.
TEST (Glue, PeakWindowHoldsAbout20Milliseconds)
{
    Glue g = glueFor (1.0f, 2);
    int peakAt = 0;
    float highest = 0.0f;
    for (int i = 0; i < 9600; ++i)
    {
        Bands b = lowOnly (i == 0 ? 1.0 : 0.0);
        g.process (b);
        if (g.getReductionDb (0) > highest)
        {
            highest = g.getReductionDb (0);
            peakAt = i;
        }
    }
    EXPECT_NEAR (peakAt, 20 * 48, 48);
}

TEST (Glue, ModeChangeKeepsTheEnvelope)
{
    Glue g = glueFor (1.0f, 2);
    settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0)));
    const float before = g.getReductionDb (0);

    ChainSettings s;
    s.glueMode = 1;
    const BlockAmounts light = computeBlockAmounts (s, tuning);
    g.setMode (light.glueMode);
    g.setAmounts (light.glueAmount, light.glueThresholdOffsetDb, tuning);
    Bands b = lowOnly (std::pow (10.0, -12.0 / 20.0));
    g.process (b);
    EXPECT_NEAR (g.getReductionDb (0), before, 0.01);
    EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0)), 480000), 3.0, 0.01);
}

} // namespace
} // namespace aurvel
