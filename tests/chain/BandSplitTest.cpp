/*
 * Checks the four-band crossover and the stereo width stage that follows it. Sines sent through
 * the split show that each band takes its own range and that the bands add up to a flat response.
 * Small hand-made bands show what the width stage does to mid and side. For both stages, the
 * output for whole runs of samples is compared exactly with a reference that works one sample at a
 * time, for each kernel set, so a faster kernel may not change a single result.
 */
#include "BandSplit.h"
#include "Width.h"

#include "ReferenceStages.h"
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

// While levelsFor runs, the fields add up squares; only its last step turns them into RMS ratios,
// where 1.0 means as loud as the input.
struct BandLevels
{
    double low, lowMid, highMid, high, sum;
};

// Steady-state RMS of each band for a sine, relative to the sine's own RMS.
BandLevels levelsFor (double freqHz)
{
    BandSplit split;
    split.prepare ({rate, 2, chainKernels().bandSplit});
    const auto in = test::sine (freqHz, 1.0, rate, 48000);
    BandLevels energy{};
    double inputEnergy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        // The tone goes into the left channel alone, so the right one must stay at exactly zero in
        // the sum. Anything there would have leaked from the other lane.
        const StereoDouble x ((double) in[(size_t) i], 0.0);
        Bands b;
        split.process (&x, &b, 1);
        EXPECT_EQ (BandSplit::sum (b).right(), 0.0);
        // The first half second is left out of both the band and the input energy, so the filters'
        // start-up does not colour the ratio.
        if (i < 24000)
            continue;
        const auto sq = [] (StereoDouble v) { return v.left() * v.left(); };
        energy.low += sq (b.low);
        energy.lowMid += sq (b.lowMid);
        energy.highMid += sq (b.highMid);
        energy.high += sq (b.high);
        energy.sum += sq (BandSplit::sum (b));
        inputEnergy += (double) in[(size_t) i] * in[(size_t) i];
    }
    // Both sums cover the same 24000 samples, so their quotient is a power ratio and its root the
    // RMS ratio: a quarter of the energy gives 0.5.
    for (double* e : {&energy.low, &energy.lowMid, &energy.highMid, &energy.high, &energy.sum})
        *e = std::sqrt (*e / inputEnergy);
    return energy;
}

// An all-pass shifts phase, so the sum is not the input sample for sample. That is why levels are
// compared here and not waveforms.
TEST (BandSplit, BandsSumToAFlatAllPass)
{
    for (double f : {30.0, 120.0, 500.0, 1000.0, 2500.0, 4000.0, 12000.0})
        EXPECT_NEAR (levelsFor (f).sum, 1.0, 1e-4) << f << " Hz";
}

// The chain splits whole chunks, two sections at a time, with either kernel set; every band must
// carry the bits that the crossovers give one sample at a time, across chunk boundaries too.
TEST (BandSplit, ChunksGiveTheBitsOfSampleBySample)
{
    for (const ChainKernels* kernels : test::kernelSets())
        for (double splitRate : {44100.0, 48000.0, 192000.0})
        {
            // The reference and the chunked split each keep their filter state through all 6000
            // samples, so a state lost at a chunk boundary shows in the samples after it.
            test::ReferenceBandSplit single (splitRate);
            BandSplit chunked;
            chunked.prepare ({splitRate, 2, kernels->bandSplit});
            const auto left = test::noise (6000, 3u), right = test::noise (6000, 4u);
            // No length may exceed the 32 elements of in and out. The seven add up to 120, so the
            // 6000 samples are exactly 50 rounds of them.
            const int lengths[] = {32, 1, 5, 32, 17, 31, 2};
            Bands out[32];
            StereoDouble in[32];
            for (int start = 0, k = 0; start < 6000; ++k)
            {
                const int n = std::min (lengths[k % 7], 6000 - start);
                for (int i = 0; i < n; ++i)
                    in[i] =
                        StereoDouble ((double) left[(size_t) (start + i)] * 3.0, (double) right[(size_t) (start + i)]);
                chunked.process (in, out, n);
                for (int i = 0; i < n; ++i)
                {
                    const Bands expected = single.process (in[i]);
                    const StereoDouble got[4] = {out[i].low, out[i].lowMid, out[i].highMid, out[i].high};
                    const StereoDouble want[4] = {expected.low, expected.lowMid, expected.highMid, expected.high};
                    // The comparison has no tolerance: a difference in the last bit of any band or
                    // channel fails. Only zeros of opposite sign would pass as equal.
                    for (int b = 0; b < 4; ++b)
                        for (int ch = 0; ch < 2; ++ch)
                            ASSERT_EQ (got[b].lane (ch), want[b].lane (ch))
                                << kernels->name << ", " << splitRate << " Hz, sample " << start + i << ", band " << b;
                }
                start += n;
            }
        }
}

TEST (BandSplit, EachToneLandsInItsBand)
{
    struct Case
    {
        double freq;
        int band;
    };
    for (const Case c : {Case{40.0, 0}, Case{350.0, 1}, Case{2000.0, 2}, Case{9000.0, 3}})
    {
        const BandLevels l = levelsFor (c.freq);
        const double levels[4] = {l.low, l.lowMid, l.highMid, l.high};
        for (int b = 0; b < 4; ++b)
        {
            if (b == c.band)
                EXPECT_GT (levels[b], 0.85) << c.freq << " Hz, band " << b;
            else
                EXPECT_LT (levels[b], 0.15) << c.freq << " Hz, band " << b;
        }
    }
}

// The stage on one sample.
StereoDouble widen (const Bands& b, const double (&widths)[4], bool stereo)
{
    // A new stage for every call, so no result depends on an earlier one.
    Width width;
    width.prepare ({48000.0, 2, chainKernels().width});
    // The stage reads one width per sample from each band's pointer. With a single sample, the
    // address of one value is array enough.
    const double* const w[4] = {&widths[0], &widths[1], &widths[2], &widths[3]};
    StereoDouble out;
    width.process (&b, w, &out, 1, stereo);
    return out;
}

// The top band is fixed whatever l and r are, so the right channel has content even when r is
// zero.
Bands someBands (double l, double r)
{
    return {StereoDouble (l, r), StereoDouble (0.5 * l, -0.3 * r), StereoDouble (-0.2 * l, 0.7 * r),
            StereoDouble (0.1, -0.4)};
}

TEST (Width, UnityKeepsTheBandsAndZeroMakesThemMono)
{
    const Bands b = someBands (0.8, -0.35);
    // With 0.8 and -0.35 the bands add up to 1.14 on the left and -0.89 on the right, so the mono
    // result below is 0.125.
    const StereoDouble reference = BandSplit::sum (b);

    const double unity[4] = {1.0, 1.0, 1.0, 1.0};
    const StereoDouble same = widen (b, unity, true);
    EXPECT_NEAR (same.left(), reference.left(), 1e-15);
    EXPECT_NEAR (same.right(), reference.right(), 1e-15);

    const double mono[4] = {0.0, 0.0, 0.0, 0.0};
    const StereoDouble collapsed = widen (b, mono, true);
    // Left and right must match exactly, since a width of zero leaves only the mid. The level
    // itself is allowed rounding, as the sums are formed in a different order.
    EXPECT_EQ (collapsed.left(), collapsed.right());
    EXPECT_NEAR (collapsed.left(), 0.5 * (reference.left() + reference.right()), 1e-15);
}

TEST (Width, ScalesOnlyTheSideOfEachBand)
{
    // Low band side-only, the others mid-only: only the low width matters.
    const Bands b{StereoDouble (0.4, -0.4), StereoDouble (0.3, 0.3), StereoDouble (-0.2, -0.2),
                  StereoDouble (0.1, 0.1)};
    const double widths[4] = {1.5, 0.0, 0.0, 0.0};
    const StereoDouble out = widen (b, widths, true);
    // The low band's side of 0.4 times 1.5 gives 0.6, with opposite signs left and right. The
    // other bands add 0.3 - 0.2 + 0.1 = 0.2 to both, though their widths are zero.
    EXPECT_NEAR (out.left(), 0.6 + 0.2, 1e-15);
    EXPECT_NEAR (out.right(), -0.6 + 0.2, 1e-15);
}

// The chain widens whole chunks, two bands per vector, with either kernel set; the bits must be
// those of the bands widened one at a time, one sample at a time.
TEST (Width, RunsGiveTheBitsOfSampleBySample)
{
    test::ReferenceBandSplit split (rate);
    const auto left = test::noise (2000, 13u), right = test::noise (2000, 14u);
    std::vector<Bands> bands (2000);
    for (int i = 0; i < 2000; ++i)
        bands[(size_t) i] = split.process (StereoDouble ((double) left[(size_t) i], (double) right[(size_t) i]));
    std::vector<double> widths[4];
    // Each band gets a ramp that starts 0.37 above the one before and wraps below 1.5. For k = 3
    // it reaches 1.4994 at sample 354 and falls to 0.0005 at 355. As the width differs from sample
    // to sample, taking a neighbour's or another band's width would show.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 2000; ++i)
            widths[k].push_back (std::fmod (0.37 * k + 0.0011 * i, 1.5));
    const double* const w[4] = {widths[0].data(), widths[1].data(), widths[2].data(), widths[3].data()};

    for (const ChainKernels* kernels : test::kernelSets())
        for (bool stereo : {true, false})
        {
            Width width;
            width.prepare ({48000.0, 2, kernels->width});
            std::vector<StereoDouble> out (2000);
            width.process (bands.data(), w, out.data(), 2000, stereo);
            for (int i = 0; i < 2000; ++i)
            {
                const double at[4] = {w[0][i], w[1][i], w[2][i], w[3][i]};
                const StereoDouble expected = test::referenceWidth (bands[(size_t) i], at, stereo);
                ASSERT_EQ (out[(size_t) i].left(), expected.left()) << kernels->name << " " << stereo << " " << i;
                ASSERT_EQ (out[(size_t) i].right(), expected.right()) << kernels->name << " " << stereo << " " << i;
            }
        }
}

TEST (Width, IdenticalChannelsStayIdenticalAndMonoSkipsWidth)
{
    const double widths[4] = {0.0, 1.5, 0.7, 1.2};
    // With equal channels the side is exactly zero, and no width can make it anything else, so
    // equality is exact even for the tiny 1e-30.
    for (double x : {0.9, -0.013, 1e-30})
    {
        const Bands same{StereoDouble (x), StereoDouble (0.5 * x), StereoDouble (-0.2 * x), StereoDouble (0.1 * x)};
        const StereoDouble out = widen (same, widths, true);
        EXPECT_EQ (out.left(), out.right()) << x;
    }

    const Bands b = someBands (0.6, 0.0);
    // With stereo off, the left output is the plain sum, 0.88. Applying these widths to mid and
    // side would give 0.723.
    EXPECT_EQ (widen (b, widths, false).left(), BandSplit::sum (b).left());
}

} // namespace
} // namespace aurvel
