/*
 * Checks the drive, clip and mix stage, from its behaviour at zero and full push up to exact
 * equality with a reference. The tests turn settings into block amounts with computeBlockAmounts
 * and hand those to a prepared stage, so a changed mapping can fail here just as changed
 * arithmetic can. The first four tests go one sample at a time through a helper and compare with
 * bounds or written-out formulas. The last runs buffers of several lengths and compares each
 * sample with the reference stage under the same amounts.
 */
#include "DriveClipMix.h"

#include "BlockAmounts.h"
#include "ReferenceStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace aurvel
{
namespace
{
const ChainTuning tuning;

// The other settings keep their ChainSettings defaults, so the numbers the tests expect also rest
// on those defaults.
BlockAmounts amountsFor (float push, float drive, float ceilingDb)
{
    ChainSettings s;
    s.push = push;
    s.drive = drive;
    s.ceilingDb = ceilingDb;
    return computeBlockAmounts (s, tuning);
}

// The stage comes back with its amounts set, so a test passes only signal, gain and mix, which
// process takes per sample.
DriveClipMix stageFor (float push, float drive, float ceilingDb, const ChainKernels& kernels = chainKernels())
{
    const BlockAmounts a = amountsFor (push, drive, ceilingDb);
    DriveClipMix stage;
    stage.prepare ({48000.0, 2, kernels.driveClipMix});
    stage.setAmounts (a.saturation, a.clipBlend, a.ceilingLinear);
    return stage;
}

// The stage on one sample.
StereoDouble one (const DriveClipMix& stage, StereoDouble bandOut, StereoDouble reference, double gain, double mix)
{
    StereoDouble wet;
    stage.process (&bandOut, &reference, &gain, &mix, &wet, 1);
    return wet;
}

TEST (DriveClipMix, PushZeroPassesTheBandsAndMixZeroTheReference)
{
    const DriveClipMix stage = stageFor (0.0f, 0.0f, -1.0f);
    for (double x : {0.3, -0.9, 1.7, 1e-12})
    {
        const StereoDouble bandOut (x, -0.5 * x), reference (0.9 * x, 0.2);
        const StereoDouble wet = one (stage, bandOut, reference, 1.0, 1.0);
        // Only the rounding of r + (s - r) separates the two.
        EXPECT_NEAR (wet.left(), bandOut.left(), 4e-16 * (std::abs (bandOut.left()) + std::abs (reference.left())));
        // Two roundings, each about 1.1e-16 relative to at most |s| + |r|, stay below this bound,
        // which is why it scales with both magnitudes and not with the output alone.
        EXPECT_NEAR (wet.right(), bandOut.right(), 4e-16 * (std::abs (bandOut.right()) + std::abs (reference.right())));

        // Mix 0 multiplies the difference by zero, and r + 0 is r, so this comparison can be
        // exact.
        const StereoDouble dryMix = one (stage, bandOut, reference, 1.0, 0.0);
        EXPECT_EQ (dryMix.left(), reference.left());
        EXPECT_EQ (dryMix.right(), reference.right());
    }
}

// The ceiling is worked out in single precision and then widened, because the comparisons have no
// tolerance: a double-precision power could fall just below the stage's own ceiling and fail them.
TEST (DriveClipMix, FullPushStaysUnderTheCeilingForAnyInput)
{
    for (float ceilingDb : {-1.0f, 0.0f, -3.0f})
        for (float drive : {0.0f, 1.0f})
        {
            const DriveClipMix stage = stageFor (2.0f, drive, ceilingDb);
            // tanh saturates to exactly 1 in double, so far out the output meets the ceiling itself.
            const double ceiling = (double) std::pow (10.0f, ceilingDb / 20.0f);
            // With the gain of 10 below, the stage is driven as far as 500 in either direction.
            for (double x = -50.0; x <= 50.0; x += 0.01)
            {
                // Opposite signs in the two channels test both polarities at every step.
                const StereoDouble v (x, -x);
                const StereoDouble wet = one (stage, v, v, 10.0, 1.0);
                ASSERT_LE (std::abs (wet.left()), ceiling) << x;
                ASSERT_LE (std::abs (wet.right()), ceiling) << x;
            }
        }
}

// The amounts are literals here (0.12 saturation, 0.75 / 1.75 blend), so the test also pins what
// push 1 with drive 0 maps to. For x = 0.1 the gain of 5.623 gives j = 0.562, saturation brings it
// to 0.556, and the blend towards the clipped value ends near 0.529.
TEST (DriveClipMix, SaturationAndClipFollowTheirFormulas)
{
    const DriveClipMix stage = stageFor (1.0f, 0.0f, -1.0f);
    const double gain = std::pow (10.0, 15.0 / 20.0);
    const double ceiling = (double) std::pow (10.0f, -1.0f / 20.0f);
    const double blend = 0.75 / 1.75;
    for (double x : {0.01, 0.1, -0.3})
    {
        const double j = gain * x;
        double s = j + (exactTanh (j) - j) * 0.12;
        s = s + blend * (ceiling * exactTanh (s / ceiling) - s);
        EXPECT_NEAR (one (stage, StereoDouble (x), StereoDouble (x), gain, 1.0).left(), s, 1e-12) << x;
    }
}

TEST (DriveClipMix, HalfMixIsTheAverageOfProcessedAndReference)
{
    const DriveClipMix stage = stageFor (1.5f, 0.5f, -1.0f);
    const double gain = 3.0;
    for (double x : {0.05, 0.4, -0.8})
    {
        const StereoDouble bandOut (x), reference (0.7 * x);
        const double processed = one (stage, bandOut, reference, gain, 1.0).left();
        const double plain = one (stage, bandOut, reference, gain, 0.0).left();
        EXPECT_NEAR (plain, gain * 0.7 * x, 1e-15);
        EXPECT_NEAR (one (stage, bandOut, reference, gain, 0.5).left(), 0.5 * (processed + plain), 1e-12) << x;
    }
}

// The chain runs whole chunks through the stage, with the tanh kernel of the chosen set
// and two samples per vector, with either kernel set; every run length must give the bits of
// the stage's formulas taken one sample at a time with the one-by-one tanh.
TEST (DriveClipMix, PreparedRunsGiveTheBitsOfSampleBySample)
{
    for (const ChainKernels* kernels : test::kernelSets())
        for (float push : {0.0f, 0.2f, 1.0f, 2.0f})
            for (float drive : {0.0f, 1.0f})
            {
                const BlockAmounts a = amountsFor (push, drive, -1.0f);
                const DriveClipMix runs = stageFor (push, drive, -1.0f, *kernels);
                // Restarting from a fixed seed gives every combination of kernel, push and drive
                // the same inputs, so a failure repeats.
                std::uint32_t seed = 7u;
                // The top 24 bits of the seed divided by 2^23 lie in [0, 2), so the result lies in
                // [-1, 1) and is exact in a double.
                const auto next = [&seed]
                {
                    seed = seed * 1664525u + 1013904223u;
                    return (double) (seed >> 8) / 8388608.0 - 1.0;
                };
                // With two samples per vector, the odd lengths leave a single sample over, and
                // length 1 has no full pair at all.
                for (int length : {1, 2, 7, 31, 32})
                {
                    StereoDouble bandOut[32], reference[32], wet[32];
                    double gain[32], mix[32];
                    for (int i = 0; i < length; ++i)
                    {
                        bandOut[i] = StereoDouble (3.0 * next(), 0.5 * next());
                        reference[i] = StereoDouble (next(), next());
                        // Gains run from 1 to 5, and every third mix is exactly 1, so full and
                        // partial mixes meet within one vector.
                        gain[i] = 1.0 + 4.0 * std::abs (next());
                        mix[i] = i % 3 == 0 ? 1.0 : std::abs (next());
                    }
                    runs.process (bandOut, reference, gain, mix, wet, length);
                    for (int i = 0; i < length; ++i)
                    {
                        const StereoDouble expected =
                            test::referenceDriveClipMix (a.saturation, a.clipBlend, (double) a.ceilingLinear,
                                                         bandOut[i], reference[i], gain[i], mix[i]);
                        ASSERT_EQ (wet[i].left(), expected.left())
                            << kernels->name << ", push " << push << ", length " << length << ", sample " << i;
                        ASSERT_EQ (wet[i].right(), expected.right())
                            << kernels->name << ", push " << push << ", length " << length << ", sample " << i;
                    }
                }
            }
}

} // namespace
} // namespace aurvel
