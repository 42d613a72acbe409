/*
 * Checks the tone EQ's gain steps against worked numbers, its chunked processing bit for bit
 * against a sample-by-sample reference, and its response and state handling on sines and noise. In
 * each test an EQ is prepared, snapped to starting targets and updated before it processes
 * samples; later updates move its gains between samples or chunks. Processing overwrites its
 * input, so comparisons read the untouched source buffers again.
 */
#include "ToneEq.h"

#include "ReferenceStages.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace aurvel
{
namespace
{
using Targets = double[ToneEq::numBands];

// The stage on one sample.
StereoDouble one (ToneEq& eq, StereoDouble x)
{
    // A run of length one works in place on the by-value copy, so the caller's sample stays as it
    // was.
    eq.process (&x, 1);
    return x;
}

TEST (ToneEq, GainStepsSixtyPercentOfTheWayEvery32Samples)
{
    ToneEq eq;
    eq.prepare ({48000.0, 2, chainKernels().toneEq});
    const Targets flat{};
    eq.snap (flat);
    eq.update (flat);

    // Each update covers 60 % of the distance left: 6 - 2.4 = 3.6, then 6 - 0.96 = 5.04, then 6 -
    // 0.384 = 5.616.
    const Targets boosted{6.0, 0.0, 0.0, 0.0, 0.0};
    eq.update (boosted);
    EXPECT_DOUBLE_EQ (eq.getCurrentDb (0), 3.6);
    eq.update (boosted);
    EXPECT_DOUBLE_EQ (eq.getCurrentDb (0), 5.04);
    eq.update (boosted);
    EXPECT_DOUBLE_EQ (eq.getCurrentDb (0), 5.616);

    // Three updates are already done; the limit of 100 ends the loop should the gain never land
    // exactly on 6.0.
    int steps = 3;
    while (eq.getCurrentDb (0) != 6.0 && steps < 100)
    {
        const double before = eq.getCurrentDb (0);
        eq.update (boosted);
        ++steps;
        // The distance before the step decides: from 0.001 dB up the gain moves by 60 %, below
        // that it lands exactly on the target.
        if (std::abs (before - 6.0) >= 0.001)
            EXPECT_DOUBLE_EQ (eq.getCurrentDb (0), 6.0 + 0.4 * (before - 6.0));
        else
            EXPECT_EQ (eq.getCurrentDb (0), 6.0);
    }
    EXPECT_EQ (steps, 11); // 6 · 0.4^10 is the first remainder below 0.001 dB, so the next step lands
    for (int b = 1; b < ToneEq::numBands; ++b)
        EXPECT_FALSE (eq.isActive (b)) << b;
}

// The chain runs the EQ over whole chunks, two bands to a vector, each band a sample behind the
// one before, with either kernel set; whatever the number of active bands and the chunk lengths,
// the bits must be those of the bands one after another on each sample, gain steps between chunks included.
TEST (ToneEq, ChunksGiveTheBitsOfSampleBySample)
{
    // The first five rows have one to five active bands in a row; the last leaves gaps, with only
    // bands 1 and 4 active.
    const double targets[][ToneEq::numBands] = {{2.0, 0.0, 0.0, 0.0, 0.0},    {-2.5, 0.7, 0.0, 0.0, 0.0},
                                                {-2.5, 0.7, -1.1, 0.0, 0.0},  {-2.5, 0.7, -1.1, 1.8, 0.0},
                                                {-2.5, 0.7, -1.1, 1.8, -0.8}, {0.0, 3.0, 0.0, 0.0, 5.5}};
    for (const ChainKernels* kernels : test::kernelSets())
        for (const auto& target : targets)
        {
            test::ReferenceToneEq single (44100.0);
            ToneEq chunked;
            chunked.prepare ({44100.0, 2, kernels->toneEq});
            single.snap (target);
            chunked.snap (target);
            const auto left = test::noise (5000, 8u), right = test::noise (5000, 9u);
            // Odd, even and very short chunks, down to one sample, where bands running a sample
            // apart must start and finish within the chunk. None may exceed the 32 samples that
            // run holds.
            const int lengths[] = {32, 1, 2, 31, 32, 9, 4, 5, 3};
            StereoDouble run[32];
            for (int start = 0, k = 0; start < 5000; ++k)
            {
                const int n = std::min (lengths[k % 9], 5000 - start);
                // Every other chunk the targets move a little, so the coefficients change between chunks.
                double moved[ToneEq::numBands];
                // k / 2 holds a target for two chunks: chunks 0 and 1 aim at -2.5 dB, chunks 2 and
                // 3 at -2.0. Zero targets stay zero, so flat bands stay flat.
                for (int b = 0; b < ToneEq::numBands; ++b)
                    moved[b] = target[b] * ((k / 2) % 2 == 0 ? 1.0 : 0.8);
                single.update (moved);
                chunked.update (moved);
                for (int i = 0; i < n; ++i)
                    run[i] = StereoDouble ((double) left[(size_t) (start + i)], (double) right[(size_t) (start + i)]);
                chunked.process (run, n);
                for (int i = 0; i < n; ++i)
                {
                    // The reference reads the noise again because run already holds the chunked
                    // output.
                    const StereoDouble expected = single.process (
                        StereoDouble ((double) left[(size_t) (start + i)], (double) right[(size_t) (start + i)]));
                    ASSERT_EQ (run[i].left(), expected.left()) << kernels->name << ", sample " << start + i;
                    ASSERT_EQ (run[i].right(), expected.right()) << kernels->name << ", sample " << start + i;
                }
                start += n;
            }
        }
}

TEST (ToneEq, FlatBandsAreSkippedAndPassTheInputExactly)
{
    ToneEq eq;
    eq.prepare ({44100.0, 2, chainKernels().toneEq});
    const Targets flat{};
    eq.snap (flat);
    eq.update (flat);

    const auto left = test::noise (2000, 1u), right = test::noise (2000, 2u);
    for (int i = 0; i < 2000; ++i)
    {
        // Float to double is exact, so equality holds only if the EQ leaves the sample's value
        // alone.
        const StereoDouble y = one (eq, StereoDouble (left[(size_t) i], right[(size_t) i]));
        ASSERT_EQ (y.left(), (double) left[(size_t) i]);
        ASSERT_EQ (y.right(), (double) right[(size_t) i]);
    }

    const Targets tilted{0.5, 0.0, 0.0, 0.0, 0.0};
    eq.snap (tilted);
    eq.update (tilted);
    EXPECT_TRUE (eq.isActive (0));
    for (int b = 1; b < ToneEq::numBands; ++b)
        EXPECT_FALSE (eq.isActive (b));
}

TEST (ToneEq, BandsShapeTheirOwnRegion)
{
    const double rate = 48000.0;
    struct Case
    {
        int band;
        double freq;
    };
    for (const Case c : {Case{0, 40.0}, Case{1, 300.0}, Case{2, 1200.0}, Case{3, 4000.0}, Case{4, 18000.0}})
    {
        ToneEq eq;
        eq.prepare ({rate, 2, chainKernels().toneEq});
        Targets t{};
        t[c.band] = 6.0;
        eq.snap (t);
        eq.update (t);

        const auto in = test::sine (c.freq, 0.1, rate, 24000);
        double peak = 0.0;
        for (int i = 0; i < 24000; ++i)
        {
            const double y = one (eq, StereoDouble ((double) in[(size_t) i])).left();
            // The first quarter second is left out so that the filter's onset does not count
            // towards the peak.
            if (i > 12000)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (20.0 * std::log10 (peak / 0.1), 6.0, 0.6) << "band " << c.band;
    }
}

// A band that went quiet and comes back starts from a clean state, like a fresh one.
TEST (ToneEq, ReactivatedBandStartsClean)
{
    const double rate = 44100.0;
    const auto in = test::noise (4000, 7u);
    const Targets flat{}, boosted{0.0, 0.0, 4.0, 0.0, 0.0};

    ToneEq used;
    used.prepare ({rate, 2, chainKernels().toneEq});
    used.snap (flat);
    used.update (flat);
    for (int i = 0; i < 2000; ++i)
    {
        // Boosted updates end at sample 992. Flat ones run from 1024 to 1984, 31 in all, more than
        // the 11 steps that bring 4 dB down to exactly zero.
        if (i % 32 == 0)
            used.update (i < 1000 ? boosted : flat);
        one (used, StereoDouble ((double) in[(size_t) i]));
    }
    ASSERT_FALSE (used.isActive (2));

    ToneEq fresh;
    fresh.prepare ({rate, 2, chainKernels().toneEq});
    fresh.snap (flat);
    fresh.update (flat);

    for (int i = 2000; i < 4000; ++i)
    {
        // The first update here falls on sample 2016; until then the band is inactive in both.
        // From there both gains climb from 0 dB by the same steps, so only leftover filter state
        // could make the outputs differ.
        if (i % 32 == 0)
        {
            used.update (boosted);
            fresh.update (boosted);
        }
        const StereoDouble x ((double) in[(size_t) i]);
        ASSERT_EQ (one (used, x).left(), one (fresh, x).left()) << i;
    }
}

} // namespace
} // namespace aurvel
