/*
 * Checks how computeBlockAmounts turns the user's settings into the targets for a block, with a
 * default ChainTuning throughout. Cases start from default settings, change a few fields and
 * compare the result with numbers written out here. A new default in either struct can therefore
 * fail cases that never mention the field. The tests go from the push and drive macro through
 * clamping, width, glue and ceiling to the neutral flag and non-finite input.
 */
#include "BlockAmounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace aurvel
{
namespace
{
const ChainTuning tuning;

BlockAmounts amountsFor (const ChainSettings& s)
{
    return computeBlockAmounts (s, tuning);
}

ChainSettings withPush (float push, float drive = 0.0f)
{
    ChainSettings s;
    s.push = push;
    s.drive = drive;
    return s;
}

// The first two fields are inputs, the rest expected results. lowTilt is the part that push adds
// to the low EQ setting, in dB.
struct PushCase
{
    float push, drive;
    double gainDb, saturation, clipBlend, lowTilt;
};

TEST (BlockAmounts, PushAndDriveMacro)
{
    // Full drive adds 3 dB and 0.35 saturation at either push: 15 + 3 = 18 dB and 0.12 + 0.35 =
    // 0.47 at push 1. The clip blend is still zero at push 0.25 and reaches 1 at push 2, so push 1
    // gives (1 - 0.25) / 1.75.
    const PushCase cases[] = {
        {0.0f, 0.0f, 0.0, 0.0, 0.0, 0.0},           {1.0f, 0.0f, 15.0, 0.12, 0.75 / 1.75, 0.5},
        {2.0f, 0.0f, 20.5, 0.24, 1.0, 1.0},         {0.25f, 0.0f, 3.75, 0.03, 0.0, 0.125},
        {1.0f, 1.0f, 18.0, 0.47, 0.75 / 1.75, 0.5}, {2.0f, 1.0f, 23.5, 0.59, 1.0, 1.0},
        {5.0f, 0.0f, 20.5, 0.24, 1.0, 1.0}, // push beyond 200 % acts as 200 %
        {-1.0f, 0.0f, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        ChainSettings s = withPush (c.push, c.drive);
        // A setting other than zero shows that the tilt is added to the user's value and does not
        // replace it: push 1 gives 2.5 dB.
        s.eqLow = 2.0f;
        const BlockAmounts a = amountsFor (s);
        EXPECT_NEAR (a.targetGainDb, c.gainDb, 1e-9) << c.push << " " << c.drive;
        EXPECT_NEAR (a.saturation, c.saturation, 1e-9) << c.push << " " << c.drive;
        EXPECT_NEAR (a.clipBlend, c.clipBlend, 1e-9) << c.push;
        EXPECT_NEAR (a.eqTargetDb[0], 2.0 + c.lowTilt, 1e-9) << c.push;
        EXPECT_EQ (a.eqTargetDb[4], 0.0) << c.push;
    }
}

TEST (BlockAmounts, ClampsControlsToTheirRanges)
{
    ChainSettings s = withPush (0.0f);
    s.eqLow = 9.0f;
    s.eqLowMid = -20.0f;
    s.eqAir = 7.0f;
    s.punch = -3.0f;
    s.widthLow = 2.0f;
    s.widthLowMid = 4.0f;
    s.widthHigh = -1.0f;
    s.mix = 1.5f;
    s.glueMode = 9;
    const BlockAmounts a = amountsFor (s);
    EXPECT_EQ (a.eqTargetDb[0], 6.0);
    EXPECT_EQ (a.eqTargetDb[1], -6.0);
    EXPECT_EQ (a.eqTargetDb[4], 6.0);
    EXPECT_EQ (a.punchTarget, -1.0);
    EXPECT_EQ (a.widthTargets[0], 1.0); // push 0 leaves the low band as it is
    EXPECT_EQ (a.widthTargets[1], 1.5);
    EXPECT_EQ (a.widthTargets[3], 0.0);
    EXPECT_EQ (a.mixTarget, 1.0);
    EXPECT_EQ (a.glueMode, 3);

    s.push = 1.0f;
    // The setting of 9 is first clamped to 6 and push 1 then adds 0.5, so the target may pass the
    // control's own limit.
    EXPECT_EQ (amountsFor (s).eqTargetDb[0], 6.5); // the LOW tilt comes on top of the clamp
}

TEST (BlockAmounts, LowBandNarrowsWithPush)
{
    ChainSettings s;
    s.widthLow = 0.0f;
    // Push fades the low width from 1 to its setting and gets there at push 1. With the setting at
    // 0, push 0.5 gives 0.5, and push 2 narrows no further than push 1.
    for (auto [push, width] : {std::pair{0.0f, 1.0}, {0.5f, 0.5}, {1.0f, 0.0}, {2.0f, 0.0}})
    {
        s.push = push;
        EXPECT_DOUBLE_EQ (amountsFor (s).widthTargets[0], width) << push;
    }
    s.widthLow = 0.4f;
    s.push = 1.0f;
    // The tolerance is needed because 0.4f widened to double is not quite 0.4.
    EXPECT_NEAR (amountsFor (s).widthTargets[0], 0.4, 1e-7);
}

TEST (BlockAmounts, GlueModes)
{
    struct Case
    {
        int mode;
        float amountAtFullPush, offset;
    };
    // The amount grows with push up to 1 and is scaled by the mode: at push 0.5, mode 1 gives 0.5
    // * 0.6 = 0.3. Modes 0 and 2 expect the same figures.
    for (const Case c : {Case{0, 1.0f, 0.0f}, Case{1, 0.6f, 4.0f}, Case{2, 1.0f, 0.0f}, Case{3, 1.6f, -4.0f}})
    {
        ChainSettings s = withPush (2.0f);
        s.glueMode = c.mode;
        EXPECT_FLOAT_EQ (amountsFor (s).glueAmount, c.amountAtFullPush) << c.mode;
        EXPECT_EQ (amountsFor (s).glueThresholdOffsetDb, c.offset) << c.mode;
        s.push = 0.5f;
        EXPECT_FLOAT_EQ (amountsFor (s).glueAmount, 0.5f * c.amountAtFullPush) << c.mode;
    }
}

TEST (BlockAmounts, CeilingAndThreshold)
{
    ChainSettings s;
    s.ceilingDb = -1.0f;
    s.truePeak = true;
    EXPECT_NEAR (amountsFor (s).ceilingLinear, std::pow (10.0, -1.0 / 20.0), 1e-6);
    // 0.8366 is about -1.55 dB, or 0.55 dB under the ceiling. With truePeak off the gap shrinks to
    // 0.05 dB, which makes 0.8861; the last check below finds the same gap under a 0 dB ceiling.
    EXPECT_NEAR (amountsFor (s).limitThreshold, 0.8366, 1e-4);
    s.truePeak = false;
    EXPECT_NEAR (amountsFor (s).limitThreshold, 0.8861, 1e-4);

    // A ceiling outside -3..0 dB acts as the nearest end, for the soft clip as for the limiter.
    s.ceilingDb = -100.0f;
    EXPECT_NEAR (amountsFor (s).ceilingLinear, std::pow (10.0, -3.0 / 20.0), 1e-6);
    s.ceilingDb = 24.0f;
    EXPECT_FLOAT_EQ (amountsFor (s).ceilingLinear, 1.0f);
    EXPECT_NEAR (amountsFor (s).limitThreshold, std::pow (10.0, -0.05 / 20.0), 1e-6);
}

TEST (BlockAmounts, NeutralState)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change) (ChainSettings&);
        bool neutral;
    };
    // Small EQ and width offsets still count as neutral: the limit lies above 0.005 dB and 0.4 %,
    // and 0.01 dB and 1 % are already past it. Push, punch and drive lose neutrality at 0.001.
    const Case cases[] = {
        {"defaults at push 0", [] (ChainSettings&) {}, true},
        {"LOW +0.005 dB", [] (ChainSettings& s) { s.eqLow = 0.005f; }, true},
        {"LOW +0.01 dB", [] (ChainSettings& s) { s.eqLow = 0.01f; }, false},
        {"AIR -0.02 dB", [] (ChainSettings& s) { s.eqAir = -0.02f; }, false},
        {"push 0.1 %", [] (ChainSettings& s) { s.push = 0.001f; }, false},
        {"punch", [] (ChainSettings& s) { s.punch = -0.001f; }, false},
        {"drive", [] (ChainSettings& s) { s.drive = 0.001f; }, false},
        {"high width 100.4 %", [] (ChainSettings& s) { s.widthHigh = 1.004f; }, true},
        {"high-mid width 101 %", [] (ChainSettings& s) { s.widthHighMid = 1.01f; }, false},
        {"low-mid width 99 %", [] (ChainSettings& s) { s.widthLowMid = 0.99f; }, false},
        {"mix, glue, ceiling, limiter mode, low width",
         [] (ChainSettings& s)
         {
             // None of these may clear the flag. The low width belongs here because at push 0 its
             // target is 1 whatever the setting.
             s.mix = 0.0f;
             s.glueMode = 3;
             s.ceilingDb = -3.0f;
             s.truePeak = false;
             s.widthLow = 1.0f;
         },
         true},
    };
    for (const auto& c : cases)
    {
        ChainSettings s = withPush (0.0f);
        c.change (s);
        EXPECT_EQ (amountsFor (s).neutral, c.neutral) << c.what;
    }
}

TEST (BlockAmounts, NonFiniteSettingsActAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    ChainSettings broken;
    // The list is kept by hand, so a new float setting has to be added here to be covered.
    for (float* field : {&broken.push, &broken.eqLow, &broken.eqLowMid, &broken.eqMid, &broken.eqPresence,
                         &broken.eqAir, &broken.punch, &broken.widthLow, &broken.widthLowMid, &broken.widthHighMid,
                         &broken.widthHigh, &broken.ceilingDb, &broken.drive, &broken.mix})
        *field = nan;
    // Replaces two of the NaNs, so that infinities of both signs are tried as well.
    broken.eqMid = -inf;
    broken.drive = inf;

    const BlockAmounts a = amountsFor (broken);
    const BlockAmounts d = amountsFor (ChainSettings{});
    EXPECT_EQ (a.targetGainDb, d.targetGainDb);
    EXPECT_EQ (a.saturation, d.saturation);
    EXPECT_EQ (a.clipBlend, d.clipBlend);
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ (a.eqTargetDb[b], d.eqTargetDb[b]) << b;
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ (a.widthTargets[w], d.widthTargets[w]) << w;
    EXPECT_EQ (a.mixTarget, d.mixTarget);
    EXPECT_EQ (a.punchTarget, d.punchTarget);
    EXPECT_EQ (a.ceilingLinear, d.ceilingLinear);
    EXPECT_EQ (a.limitThreshold, d.limitThreshold);
    EXPECT_EQ (a.neutral, d.neutral);
}

TEST (BlockAmounts, HugeDriveIsFullDrive)
{
    // Unlike infinity, which falls back to the default, a huge finite drive is clamped to 1 and
    // gives the same 18 dB and 0.47 as full drive at push 1.
    ChainSettings s = withPush (1.0f, 1e30f);
    EXPECT_DOUBLE_EQ (amountsFor (s).targetGainDb, 18.0);
    EXPECT_DOUBLE_EQ (amountsFor (s).saturation, 0.47);
}

} // namespace
} // namespace aurvel
