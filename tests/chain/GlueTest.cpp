/*
 * Checks the glue compressor against its static curve, its timing and a plain one-sample-at-a-time
 * model. Settings become amounts through computeBlockAmounts, and the stage is prepared, given a
 * mode and then its amounts before any signal. The process calls scale the bands in place and move
 * the envelopes on, so tests copy their input where they need it again and read the reduction
 * after processing. Reduction index 0 is the low band, 1 the two mid bands together and 2 the high
 * band. The last test demands exact equality between chunks of mixed length and the model.
 */
#include "Glue.h"

#include "BlockAmounts.h"
#include "Filters.h"
#include "ReferenceStages.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace aurvel
{
namespace
{
constexpr double rate = 48000.0;
const ChainTuning tuning;

// A glue stage set up as the chain sets it for this push and mode.
Glue glueFor (float push, int mode, const ChainKernels& kernels = chainKernels())
{
    ChainSettings s;
    s.push = push;
    s.glueMode = mode;
    const BlockAmounts a = computeBlockAmounts (s, tuning);
    Glue g;
    g.prepare ({rate, 2, kernels.glue});
    g.setMode (a.glueMode);
    g.setAmounts (a.glueAmount, a.glueThresholdOffsetDb, tuning);
    return g;
}

// The channels have opposite signs, so a detector that summed them would see silence; the larger
// magnitude of the two has to count.
Bands lowOnly (double level)
{
    return {StereoDouble (level, -level), StereoDouble(), StereoDouble(), StereoDouble()};
}

// Returns the low band's reduction after a steady input. One second is over 30 time constants of
// the low band's 30 ms attack, but only a few of its release, so a falling reduction needs more
// samples.
double settle (Glue& g, const Bands& input, int samples = 48000)
{
    for (int i = 0; i < samples; ++i)
    {
        // process scales the bands in place, so each sample starts from a fresh copy; otherwise
        // the gain would pile up on the input.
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

// Spelled out, so a case's test name never carries the struct's padding bytes.
void PrintTo (const SteadyCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << ", " << c.reductionDb << " dB";
}

class GlueOnASteadyLowTone : public testing::TestWithParam<SteadyCase>
{
};

// A low band peaking at -12 dBFS at push 100 %: 12 dB over at ratio 2 (Dynamic), 8 dB over at 1.6 (Light), 16 dB over
// at 2.6 (Tight).
TEST_P (GlueOnASteadyLowTone, SettlesOnTheStaticCurve)
{
    const SteadyCase c = GetParam();
    Glue g = glueFor (1.0f, c.mode);
    EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0))), c.reductionDb, 0.01);

    // The reported reduction must be the one applied to this very sample, so it is read after
    // process. The silent mid and high bands must stay at zero.
    Bands b = lowOnly (0.25);
    g.process (b);
    EXPECT_NEAR (b.low.left(), 0.25 * dbToGain (-g.getReductionDb (0)), 1e-6);
    EXPECT_EQ (g.getReductionDb (1), 0.0f);
    EXPECT_EQ (g.getReductionDb (2), 0.0f);
}

// Above the knee the reduction is over - over / ratio: 12 - 12 / 2 = 6, 8 - 8 / 1.6 = 3 and 16 -
// 16 / 2.6, about 9.85. Mode 0 is off.
INSTANTIATE_TEST_SUITE_P (Modes, GlueOnASteadyLowTone,
                          testing::Values (SteadyCase{2, 6.0}, SteadyCase{1, 3.0}, SteadyCase{3, 16.0 - 16.0 / 2.6},
                                           SteadyCase{0, 0.0}));

TEST (Glue, SoftKneeAroundTheThreshold)
{
    // Low band threshold -24 dBFS, ratio 2 at push 100 % Dynamic.
    struct Case
    {
        double overDb, reductionDb;
    };
    for (const Case c : {Case{-4.0, 0.0}, Case{-3.0, 0.0}, Case{0.0, 0.375}, Case{3.0, 1.5}, Case{6.0, 3.0}})
    {
        Glue g = glueFor (1.0f, 2);
        EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, (-24.0 + c.overDb) / 20.0))), c.reductionDb, 0.005)
            << c.overDb;
    }
}

// The loud bands must come through exactly, not nearly, whether push zero or mode 0 is what rules
// out reduction.
TEST (Glue, NoSqueezeAtPushZeroOrWhenOff)
{
    for (const auto& [push, mode] : {std::pair{0.0f, 2}, {0.0f, 3}, {2.0f, 0}})
    {
        Glue g = glueFor (push, mode);
        for (int i = 0; i < 4800; ++i)
        {
            Bands b{StereoDouble (0.9, -0.7), StereoDouble (0.5, 0.1), StereoDouble (-0.4, 0.8),
                    StereoDouble (0.99, 0.2)};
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
        Bands b{StereoDouble(), StereoDouble (half), StereoDouble (half), StereoDouble()};
        g.process (b);
    }
    // 6 dB over at ratio 2 gives 3 dB. Detecting the halves separately would leave each at the
    // threshold, with only 0.375 dB.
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
        // The strict comparison keeps the first sample that reaches the maximum.
        if (g.getReductionDb (0) > highest)
        {
            highest = g.getReductionDb (0);
            peakAt = i;
        }
    }
    // 20 sub-blocks of 48 samples make 960 samples, and the tolerance is one sub-block.
    EXPECT_NEAR (peakAt, 20 * 48, 48);
}

// The new mode must carry on from the 6 dB already reached instead of starting from zero.
TEST (Glue, ModeChangeKeepsTheEnvelope)
{
    Glue g = glueFor (1.0f, 2);
    settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0)));
    const float before = g.getReductionDb (0);

    // Push keeps its default here, and the 3 dB expected at the end relies on that default.
    ChainSettings s;
    s.glueMode = 1;
    const BlockAmounts light = computeBlockAmounts (s, tuning);
    g.setMode (light.glueMode);
    g.setAmounts (light.glueAmount, light.glueThresholdOffsetDb, tuning);
    Bands b = lowOnly (std::pow (10.0, -12.0 / 20.0));
    g.process (b);
    // One release step towards 3 dB moves the envelope by less than 0.001 dB, while a reset would
    // show at once.
    EXPECT_NEAR (g.getReductionDb (0), before, 0.01);
    // Light releases the low band over 0.39 s, so one second would leave about 0.2 dB to go; ten
    // seconds bring it within the tolerance.
    EXPECT_NEAR (settle (g, lowOnly (std::pow (10.0, -12.0 / 20.0)), 480000), 3.0, 0.01);
}

// The glue as one band and one sample at a time, with the one-by-one exp for every gain: the stage's
// envelopes in vector lanes and its exp kernel must give exactly these bands.
class PlainGlue
{
public:
    // Works out each band's constants from the same amounts the stage gets. Release times are
    // multiplied in single precision and only then widened, and the ratio stays a float: precision
    // and order of operations decide the last bits, so they can't be tidied freely.
    PlainGlue (float push, int mode)
    {
        ChainSettings s;
        s.push = push;
        s.glueMode = mode;
        const BlockAmounts a = computeBlockAmounts (s, tuning);
        off = a.glueMode == 0;
        const double attackSeconds[3] = {0.030, 0.010, 0.005};
        const float releaseSeconds[3] = {0.3f, 0.2f, 0.12f};
        const float releaseFactor[4] = {1.0f, 1.3f, 1.0f, 0.7f};
        for (int g = 0; g < 3; ++g)
        {
            bands[g].attack = onePoleCoefficient (attackSeconds[g], rate);
            bands[g].release = onePoleCoefficient ((double) (releaseFactor[a.glueMode] * releaseSeconds[g]), rate);
            // At a glue amount of 0 the ratio is exactly 1, which gain() tests for to skip the
            // curve.
            bands[g].ratio = std::max (1.0f, 1.0f + (tuning.glueRatio[g] - 1.0f) * a.glueAmount);
            bands[g].thresholdDb = tuning.glueThresholdDb[g] + a.glueThresholdOffsetDb;
        }
    }

    // All three gains are found before any band is scaled, so the mid detector sees the unscaled
    // sum of its two halves. Both halves then take the same gain.
    void process (Bands& b)
    {
        const double gains[3] = {bands[0].gain (b.low.abs().maxLane(), off),
                                 bands[1].gain ((b.lowMid + b.highMid).abs().maxLane(), off),
                                 bands[2].gain (b.high.abs().maxLane(), off)};
        if (gains[0] != 1.0)
            b.low = b.low * StereoDouble (gains[0]);
        if (gains[1] != 1.0)
        {
            b.lowMid = b.lowMid * StereoDouble (gains[1]);
            b.highMid = b.highMid * StereoDouble (gains[1]);
        }
        if (gains[2] != 1.0)
            b.high = b.high * StereoDouble (gains[2]);
    }

private:
    struct Band
    {
        // slots holds the peaks of the last 20 closed sub-blocks, windowPeak their maximum and
        // subBlockPeak the one still open. As countdown starts at 0, the first call closes a
        // sub-block holding one sample, and later ones close every 48.
        double envDb = 0.0, attack = 0.0, release = 0.0, slots[20]{}, subBlockPeak = 0.0, windowPeak = 0.0;
        int slot = 0, countdown = 0;
        float ratio = 1.0f, thresholdDb = 0.0f;

        // Takes one sample's level and returns its gain. The peak is read before a sub-block
        // closes, so a loud sample 0 still counts at sample 960, where its slot is overwritten.
        double gain (double level, bool off)
        {
            subBlockPeak = std::max (subBlockPeak, level);
            const double peak = std::max (subBlockPeak, windowPeak);
            if (--countdown < 1)
            {
                slots[slot] = subBlockPeak;
                subBlockPeak = 0.0;
                countdown = 48;
                slot = (slot + 1) % 20;
                windowPeak = 0.0;
                for (double x : slots)
                    windowPeak = std::max (windowPeak, x);
            }
            if (off)
                envDb = 0.0;
            else
            {
                // The cap keeps the conversion to float in range even for an infinite peak. The
                // floor of 1e-9 below turns silence into -180 dB instead of minus infinity.
                const float k = (float) std::min (peak, (double) FLT_MAX);
                float wanted = 0.0f;
                const float over = 20.0f * decimalLog (std::max (k, 1e-9f)) - thresholdDb;
                if (ratio == 1.0f || 2.0f * over < -6.0f)
                    wanted = 0.0f;
                else if (2.0f * over > 6.0f)
                    wanted = over - over / ratio;
                else
                    wanted = (over + 3.0f) * (over + 3.0f) * (1.0f - 1.0f / ratio) / 12.0f;
                // At rest the update would only compute zero again, so it is skipped.
                if (wanted != 0.0f || envDb != 0.0)
                {
                    // A rising reduction uses the attack coefficient, and a falling or equal one
                    // the release.
                    const double c = wanted > envDb ? attack : release;
                    envDb = c * envDb + (1.0 - c) * (double) wanted;
                    // An exponential release would linger near zero; snapping it there brings the
                    // gain back to exactly 1.
                    if (envDb < 0.0000001)
                        envDb = 0.0;
                }
            }
            return exactExp (-envDb * lnGainPerDecibel);
        }
    };

    Band bands[3];
    bool off = false;
};

TEST (Glue, ChunksGiveTheBitsOfTheGlueOneSampleAtATime)
{
    test::ReferenceBandSplit split (rate);
    const test::Stereo mix = test::musicLike (rate, 1.5, 3.0);
    std::vector<Bands> input ((size_t) mix.size());
    for (int i = 0; i < mix.size(); ++i)
        input[(size_t) i] =
            split.process (StereoDouble ((double) mix.left[(size_t) i], (double) mix.right[(size_t) i]));

    for (const ChainKernels* kernels : test::kernelSets())
        for (int mode = 0; mode < 4; ++mode)
            for (float push : {0.3f, 1.0f, 2.0f})
            {
                Glue chunked = glueFor (push, mode, *kernels);
                PlainGlue plain (push, mode);
                // Both paths work in place, so each gets its own copy of the input.
                std::vector<Bands> a = input, b = input;
                // One round is 183 samples, not a multiple of the 48-sample sub-block, so
                // sub-blocks close at varying places within the chunks.
                const int lengths[] = {32, 5, 32, 1, 32, 17, 32, 32};
                for (int start = 0, k = 0; start < (int) a.size(); ++k)
                {
                    // The last chunk is cut to what is left of the signal.
                    const int n = std::min (lengths[k % 8], (int) a.size() - start);
                    chunked.process (a.data() + start, n);
                    start += n;
                }
                for (auto& bands : b)
                    plain.process (bands);
                for (size_t i = 0; i < a.size(); ++i)
                {
                    const StereoDouble got[4] = {a[i].low, a[i].lowMid, a[i].highMid, a[i].high};
                    const StereoDouble want[4] = {b[i].low, b[i].lowMid, b[i].highMid, b[i].high};
                    for (int band = 0; band < 4; ++band)
                        for (int ch = 0; ch < 2; ++ch)
                            ASSERT_EQ (got[band].lane (ch), want[band].lane (ch))
                                << kernels->name << ", mode " << mode << ", push " << push << ", sample " << i
                                << ", band " << band;
                }
            }
}

} // namespace
} // namespace aurvel
