/*
 * Runs Punch sample by sample on rectified signals and checks the gain it answers with. process
 * takes the level, an amount and a depth, returns a linear gain and leaves the same gain in
 * decibels for getGainDb. The kernel comes from chainKernels, so the tests run on whichever
 * instruction set is in force for the run.
 */
#include "Punch.h"

#include "ChainKernels.h"
#include "Filters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace aurvel
{
namespace
{
constexpr double rate = 48000.0;
constexpr double depth = 0.6;

TEST (Punch, NoAmountIsExactlyUnityGain)
{
    Punch punch;
    punch.prepare ({rate, 2, chainKernels().punch});
    const auto in = test::noise (48000, 3u);
    for (int i = 0; i < 48000; ++i)
    {
        // Hits every 100 ms so the envelopes really diverge.
        const double x = (i % 4800 < 200 ? 1.0 : 0.05) * in[(size_t) i];
        // Exactly 1, not nearly: any other value would alter samples although the amount is zero.
        ASSERT_EQ (punch.process (std::abs (x), 0.0, depth), 1.0) << i;
    }
}

TEST (Punch, SteadySineMovesTheGainOnlyALittle)
{
    Punch punch;
    punch.prepare ({rate, 2, chainKernels().punch});
    const auto in = test::sine (1000.0, 1.0, rate, 48000);
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 48000; ++i)
    {
        punch.process (std::abs ((double) in[(size_t) i]), 1.0, depth);
        // Leaves out the first half second, in which the envelopes are still settling on the sine.
        if (i > 24000)
        {
            lowest = std::min (lowest, punch.getGainDb());
            highest = std::max (highest, punch.getGainDb());
        }
    }
    EXPECT_GE (lowest, 0.0);
    EXPECT_GT (highest, 0.5);
    EXPECT_LT (highest, 1.3);
}

struct HitCase
{
    double amount;
    double extremeDb; // reached during the attack
};

class PunchOnAHit : public testing::TestWithParam<HitCase>
{
};

TEST_P (PunchOnAHit, FollowsTheAttackAndSettlesOnTheSustain)
{
    const HitCase c = GetParam();
    Punch punch;
    punch.prepare ({rate, 2, chainKernels().punch});

    // Quiet bed, then a hit that sustains: the fast envelope runs ahead, then the slow one catches up.
    const auto tone = test::sine (200.0, 1.0, rate, 48000);
    double extreme = 0.0;
    double gain = 1.0;
    for (int i = 0; i < 48000; ++i)
    {
        // The hit comes after 250 ms and jumps from 0.01 to 0.8, about 38 dB.
        const double level = i < 12000 ? 0.01 : 0.8;
        gain = punch.process (std::abs (level * tone[(size_t) i]), c.amount, depth);
        // Looks only at the 50 ms after the hit and in the direction the amount pushes; since the
        // extreme starts at 0, a gain that moved only the other way would leave it there and fail.
        if (i > 12000 && i < 14400)
            extreme = c.amount > 0 ? std::max (extreme, punch.getGainDb()) : std::min (extreme, punch.getGainDb());
    }
    EXPECT_NEAR (extreme, c.extremeDb, 0.8);
    EXPECT_LT (std::abs (punch.getGainDb()), 1.5); // the sustain's own ripple
    EXPECT_DOUBLE_EQ (gain, dbToGain (punch.getGainDb()));
}

INSTANTIATE_TEST_SUITE_P (Amounts, PunchOnAHit,
                          testing::Values (HitCase{1.0, 6.0}, HitCase{-1.0, -6.0}, HitCase{0.5, 3.0}));

} // namespace
} // namespace aurvel
