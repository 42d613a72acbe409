/*
 * Runs loud material through the whole signal chain and measures the result, both at the samples
 * and between them, against the ceiling that was set. Signals come from one generator and are
 * copied for each run, since the chain works in place. Two meters judge the output: the limiter's
 * own interpolation, which must stay under the ceiling exactly, and a sharper reference with a
 * small allowance. The last test leaves the chain out and compares the peak detector's kernel sets
 * bit for bit.
 */
#include "SignalChain.h"

#include "ChainKernels.h"
#include "TestSignals.h"
#include "TruePeakLimiter.h"
#include "TruePeakReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace aurvel
{
namespace
{
using test::Stereo;

// The order matters: PrintTo uses these values as indices into its table of names.
enum class Material
{
    loudMix,
    fullScaleNoise,
    clicksAndQuarterRateSine
};

Stereo make (Material m, double rate, int n)
{
    switch (m)
    {
        case Material::loudMix:
        {
            // A gain of 2.5 adds about 8 dB to a mix already at -10 LUFS. The resizes below fix
            // the length at exactly n, whatever the conversion to seconds and back rounds to.
            Stereo s = test::musicLike (rate, (double) n / rate, 2.5);
            s.left.resize ((size_t) n);
            s.right.resize ((size_t) n);
            return s;
        }
        // Different seeds give the channels unrelated noise, so their peaks fall at different
        // samples.
        case Material::fullScaleNoise:
            return {test::noise (n, 21u), test::noise (n, 22u)};
        case Material::clicksAndQuarterRateSine:
        {
            // A full-scale sine at a quarter of the rate sampled at ±0.707, with full-scale clicks on top.
            Stereo s{test::sine (rate / 4.0, 1.0, rate, n, test::pi / 4.0),
                     test::sine (rate / 4.0, 1.0, rate, n, test::pi / 4.0)};
            // 997 leaves a remainder of 1 when divided by 4, so successive clicks meet the
            // four-sample sine at each of its positions in turn.
            for (int i = 0; i < n; i += 997)
            {
                s.left[(size_t) i] = 1.0f;
                // Left clicks are all positive while right ones alternate, starting at -1, so the
                // channels click in opposite and in equal polarity by turns.
                s.right[(size_t) i] = (i / 997) % 2 ? 1.0f : -1.0f;
            }
            return s;
        }
    }
    return {};
}

// The product's own 8-times interpolation (the limiter's polyphase design), run over a whole signal.
double productTruePeak (const std::vector<float>& v)
{
    // The coefficients read below exist only after design().
    TruePeakDetector d;
    d.design();
    double peak = 0.0;
    for (int n = 0; n < (int) v.size(); ++n)
    {
        // The samples count as well as the interpolated points, because the phases lie between
        // them.
        peak = std::max (peak, (double) std::abs (v[(size_t) n]));
        for (int p = 0; p < TruePeakDetector::numPhases; ++p)
        {
            double sum = 0.0;
            // Stopping at j <= n treats whatever precedes the signal as silence and keeps the
            // index from going below zero.
            for (int j = 0; j < TruePeakDetector::tapsPerPhase && j <= n; ++j)
                sum += (double) d.getPhaseCoefficient (p, j) * v[(size_t) (n - j)];
            peak = std::max (peak, std::abs (sum));
        }
    }
    return peak;
}

// Eight points per sample from 33 taps a side, sharper than the limiter's own interpolation.
const test::TruePeakReference& reference()
{
    // Built once, on the first call, and shared by the cases after that.
    static const test::TruePeakReference meter (33, 8, 9.0);
    return meter;
}

struct CeilingCase
{
    double rate;
    Material material;
};

// Spelled out, so a case's test name never carries the struct's padding bytes.
void PrintTo (const CeilingCase& c, std::ostream* os)
{
    static const char* const names[] = {"loud mix", "full-scale noise", "clicks and quarter-rate sine"};
    *os << c.rate << " Hz, " << names[(int) c.material];
}

class TruePeakCeiling : public testing::TestWithParam<CeilingCase>
{
};

TEST_P (TruePeakCeiling, NothingGoesOverEvenBetweenSamples)
{
    const CeilingCase c = GetParam();
    // A quarter of a second, cut to whole samples: 5512 at 22050 Hz.
    const int n = (int) (0.25 * c.rate);
    const Stereo input = make (c.material, c.rate, n);

    for (float push : {0.05f, 0.5f, 1.0f, 2.0f})
        for (float ceilingDb : {0.0f, -1.0f, -3.0f})
        {
            // A new chain for each setting, so no gain or filter state carries over from the one
            // before.
            SignalChain chain;
            chain.prepare (c.rate, 2);
            ChainSettings s = test::settingsWithPush (push);
            s.ceilingDb = ceilingDb;
            s.truePeak = true;
            // Drive joins in only at the highest push, 2.0, which puts saturation ahead of the
            // ceiling as well.
            s.drive = push > 1.0f ? 1.0f : 0.0f;
            Stereo audio = input;
            test::runChain (chain, audio, s, 512);

            const double ceiling = std::pow (10.0, ceilingDb / 20.0);
            for (const auto* ch : {&audio.left, &audio.right})
            {
                // Measured with the limiter's own filter design, the output gets no tolerance at
                // all.
                ASSERT_LE (productTruePeak (*ch), ceiling)
                    << c.rate << " Hz, push " << push << ", ceiling " << ceilingDb;
                // An ideal reconstruction sees more of a hard-clipped signal's content near Nyquist than the
                // limiter's 32-tap phases do; the safety margin keeps even that within a quarter dB.
                ASSERT_LE (reference().truePeak (*ch), ceiling * std::pow (10.0, 0.3 / 20.0))
                    << c.rate << " Hz, push " << push << ", ceiling " << ceilingDb;
            }
        }
}

// Not a full grid: 48000 Hz runs with noise only and 96000 Hz without it, while the other rates
// take all three materials.
INSTANTIATE_TEST_SUITE_P (
    RatesAndMaterial, TruePeakCeiling,
    testing::Values (CeilingCase{22050.0, Material::loudMix}, CeilingCase{22050.0, Material::fullScaleNoise},
                     CeilingCase{22050.0, Material::clicksAndQuarterRateSine}, CeilingCase{44100.0, Material::loudMix},
                     CeilingCase{44100.0, Material::fullScaleNoise},
                     CeilingCase{44100.0, Material::clicksAndQuarterRateSine},
                     CeilingCase{48000.0, Material::fullScaleNoise}, CeilingCase{96000.0, Material::loudMix},
                     CeilingCase{96000.0, Material::clicksAndQuarterRateSine}, CeilingCase{192000.0, Material::loudMix},
                     CeilingCase{192000.0, Material::fullScaleNoise},
                     CeilingCase{192000.0, Material::clicksAndQuarterRateSine}));

TEST (SamplePeakCeiling, SamplesStayUnderButTheSignalBetweenThemMayNot)
{
    const double rate = 48000.0;
    const Stereo input = make (Material::clicksAndQuarterRateSine, rate, 12000);
    SignalChain chain;
    chain.prepare (rate, 2);
    // ceilingDb keeps its default here, so the -1 dB used for the expected ceiling below has to
    // match that default.
    ChainSettings s = test::settingsWithPush (0.05f);
    s.truePeak = false;
    Stereo audio = input;
    test::runChain (chain, audio, s, 512);

    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    float samplePeak = 0.0f;
    for (float x : audio.left)
        samplePeak = std::max (samplePeak, std::abs (x));
    EXPECT_LE (samplePeak, ceiling);
    // The factor 1.1 asks for at least 0.83 dB over the ceiling. A quarter-rate sine sampled at
    // 0.707 of its peak can hide up to 3 dB, so sample-peak limiting leaves that much room.
    EXPECT_GT (productTruePeak (audio.left), ceiling * 1.1);
}

// The interpolation on every set gives the baseline's levels bit for bit, on noise, on a loud sine
// and on a window holding both infinities; a threshold of 0 sends every window to the interpolation.
TEST (TruePeakDetector, EverySetGivesTheBaselinesLevels)
{
    std::vector<float> signal;
    std::uint32_t seed = 7;
    for (int i = 0; i < 4000; ++i)
    {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The top 24 bits divided by 2^23 give 0 to just under 2, and a float holds each of these
        // values exactly.
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        signal.push_back (i < 2000 ? noise : 0.99f * (float) std::sin (0.37 * i));
    }
    // Ten samples apart, the two infinities fall within one 32-tap window, where their sum can
    // become NaN.
    signal[3000] = std::numeric_limits<float>::infinity();
    signal[3010] = -std::numeric_limits<float>::infinity();
    for (InstructionSet set : {InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512})
        for (float threshold : {0.0f, 0.9f})
        {
            // The baseline keeps the kernels a detector starts with; only the other one is
            // switched.
            TruePeakDetector baseline, chosen;
            baseline.design();
            chosen.design();
            chosen.useKernels (chainKernelsFor (set).truePeak);
            float expected[TruePeakDetector::maxRun], levels[TruePeakDetector::maxRun];
            for (size_t start = 0; start < signal.size(); start += TruePeakDetector::maxRun)
            {
                // Both detectors get the same runs in the same order. Each call reads maxRun
                // samples, so the signal's length has to be a multiple of it.
                baseline.process (signal.data() + start, TruePeakDetector::maxRun, true, threshold, expected);
                chosen.process (signal.data() + start, TruePeakDetector::maxRun, true, threshold, levels);
                // Comparing bytes accepts equal NaNs, which == would reject, and tells +0 from -0.
                for (int i = 0; i < TruePeakDetector::maxRun; ++i)
                    ASSERT_EQ (std::memcmp (&levels[i], &expected[i], sizeof (float)), 0)
                        << nameOf (set) << " at " << start + (size_t) i << ": " << levels[i] << " for " << expected[i];
            }
        }
}

} // namespace
} // namespace aurvel
