#include "TruePeakLimiter.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The detector settles most loud samples by bounds tighter than max |x| * maxPhaseGain before it
// interpolates. These tests hold it to the detector that interpolates whenever that plain bound
// reaches the threshold: the same level wherever the level matters, so the same limiter gains.

namespace aurvel
{
namespace
{
using test::Stereo;

// Copies the representation, so a comparison also tells +0 from -0 and accepts equal NaNs, which
// == would not.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

std::uint64_t bitsOf (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

TruePeakDetector designed()
{
    // design() has to run before the first sample; it fills in the phase coefficients and the
    // largest phase gain.
    TruePeakDetector d;
    d.design();
    return d;
}

// The detector as it was before the tighter bounds: the plain bound below the threshold, else the interpolation.
class PlainDetector
{
public:
    float process (float x, float threshold)
    {
        // Both instances take every sample so that their histories stay in step. The huge
        // threshold makes the first answer with its bound, and zero makes the second interpolate.
        // A bound equal to the threshold counts as reaching it and takes the interpolation.
        lastBound = bounding.process (x, true, std::numeric_limits<float>::max());
        lastExact = interpolating.process (x, true, 0.0f);
        return lastBound < threshold ? lastBound : lastExact;
    }

    // Kept after each call so a test can tell which of the two a level came from.
    float lastBound = 0.0f;
    float lastExact = 0.0f;

private:
    // One call both answers and advances the history, so a single detector could not be asked
    // twice about the same sample.
    TruePeakDetector bounding = designed();
    TruePeakDetector interpolating = designed();
};

struct Material
{
    // Becomes part of the test's name, so it has to be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Stereo (*make) (int n);
    // False exempts a signal from having to show samples settled by the tighter bounds.
    bool loud = true;
};

Stereo scaled (Stereo s, double gain)
{
    for (auto* ch : {&s.left, &s.right})
        for (float& x : *ch)
            x = (float) (x * gain);
    return s;
}

const Material materials[] = {
    {"PushedMix", [] (int n) { return scaled (test::musicLike (48000.0, n / 48000.0), 6.0); }},
    {"MixAroundTheThreshold", [] (int n) { return scaled (test::musicLike (48000.0, n / 48000.0), 0.9); }},
    {"LoudBass",
     [] (int n) {
         return Stereo{test::sine (55.0, 1.3, 48000.0, n), test::sine (41.0, 0.95, 48000.0, n, 1.0)};
     }},
    {"QuarterRateSine",
     [] (int n) {
         // At a 45 degree phase the left samples sit at ±0.707 while the wave peaks at 1.0. The
         // right sine is 10 Hz off a quarter of the rate, so its sampling phase drifts slowly.
         return Stereo{test::sine (12000.0, 1.0, 48000.0, n, test::pi / 4.0), test::sine (11990.0, 0.85, 48000.0, n)};
     }},
    {"FullScaleNoise",
     [] (int n) {
         return Stereo{test::noise (n, 5u), test::noise (n, 6u)};
     }},
    {"ClicksInSilence",
     [] (int n)
     {
         Stereo s{std::vector<float> ((size_t) n), std::vector<float> ((size_t) n)};
         // The clicks are 211 samples apart, so a 32-tap window holds at most one. On the right
         // they are placed from the end backwards.
         for (int i = 0; i < n; i += 211)
         {
             s.left[(size_t) i] = (i / 211) % 3 == 0 ? -1.0f : 0.9f;
             s.right[(size_t) (n - 1 - i)] = 0.84f;
         }
         return s;
     },
     false},
    {"HugeAndInfinite",
     [] (int n)
     {
         Stereo s = scaled (test::musicLike (48000.0, n / 48000.0), 3.0);
         // Starting at 1000 keeps i - 500 inside the buffer. The pair of ±3e38 is finite, but 3e38
         // times a phase gain of about 2.36 is beyond float's 3.4e38, so sums and bounds can
         // overflow.
         for (int i = 1000; i < n; i += 1777)
         {
             s.left[(size_t) i] = std::numeric_limits<float>::infinity();
             s.right[(size_t) i - 500] = 3e38f;
             s.right[(size_t) i - 499] = -3e38f;
         }
         return s;
     }},
};

class TighterBounds : public ::testing::TestWithParam<Material>
{
};

TEST_P (TighterBounds, LevelsMatchThePlainDetectorWhereverTheyReachTheThreshold)
{
    const Stereo audio = GetParam().make (24000);
    for (float threshold : {0.8366f, 0.59f, 0.944f})
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& x = ch == 0 ? audio.left : audio.right;
            PlainDetector plain;
            TruePeakDetector fast = designed();
            long settledByTighterBounds = 0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const float expected = plain.process (x[i], threshold);
                const float level = fast.process (x[i], true, threshold);
                ASSERT_EQ (level > threshold, expected > threshold) << "sample " << i;
                // Over the threshold a level sets the gain, so it must be exact. At or below it no
                // reduction is needed and any bound will do.
                if (expected > threshold || level > threshold)
                    ASSERT_EQ (bitsOf (level), bitsOf (expected)) << "sample " << i;
                // Whatever settles a sample is an upper bound of its interpolation.
                if (!std::isinf (plain.lastExact))
                    ASSERT_GE (level, plain.lastExact) << "sample " << i;
                // The plain bound would have called for interpolation, yet the level is neither
                // over the threshold nor the interpolated value, so a tighter bound supplied it.
                // For example, a largest sample of 0.5 has a plain bound of about 1.18, well over
                // 0.8366.
                if (plain.lastBound >= threshold && level <= threshold && bitsOf (level) != bitsOf (plain.lastExact))
                    ++settledByTighterBounds;
            }
            // On loud material the tighter bounds must actually have done their work.
            if (GetParam().loud)
                EXPECT_GT (settledByTighterBounds, 0) << "threshold " << threshold << ", channel " << ch;
        }
}

TEST_P (TighterBounds, RunsGiveTheLevelsOfSampleBySample)
{
    const Stereo audio = GetParam().make (20000);
    for (bool truePeak : {true, false})
    {
        TruePeakDetector single = designed(), runs = designed();
        const auto& x = audio.left;
        std::vector<float> one (x.size()), many (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            one[i] = single.process (x[i], truePeak, 0.8366f);
        // The lengths cycle out of step with the history, so runs begin at many different
        // positions in it.
        const int lengths[] = {32, 1, 7, 31, 32, 19, 2, 32, 30};
        for (size_t start = 0, k = 0; start < x.size(); ++k)
        {
            const int n = (int) std::min<size_t> ((size_t) lengths[k % 9], x.size() - start);
            // The levels go to the same offset in the output, and the history carries over from
            // one run to the next.
            runs.process (x.data() + start, n, truePeak, 0.8366f, many.data() + start);
            start += (size_t) n;
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (bitsOf (many[i]), bitsOf (one[i])) << (truePeak ? "true peak" : "peak") << ", sample " << i;
    }
}

TEST_P (TighterBounds, LimiterGainsMatchThoseOfThePlainDetector)
{
    const Stereo audio = GetParam().make (30000);
    const float threshold = 0.8366f;
    const int lookahead = 72;

    // reference never detects anything: it is handed the plain detector's peaks and computes only
    // gains. Different gains can then come only from different peaks.
    TruePeakLimiter limiter, reference;
    limiter.prepare (48000.0, lookahead);
    reference.prepare (48000.0, lookahead);
    PlainDetector plain[2];

    long reduced = 0;
    for (int start = 0; start < audio.size(); start += 32)
    {
        const int n = std::min (32, audio.size() - start);
        const float* channels[2] = {audio.left.data() + start, audio.right.data() + start};
        float peaks[32];
        limiter.detect (channels, 2, n, true, threshold, peaks);
        for (int i = 0; i < n; ++i)
        {
            // The louder channel decides. Starting at zero and using > means a NaN level would
            // never be taken.
            float expectedPeak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float level = plain[ch].process (channels[ch][i], threshold);
                if (level > expectedPeak)
                    expectedPeak = level;
            }
            // detect has already handled the whole chunk; the gains follow one sample at a time,
            // with an index that rises by one across chunks.
            const double gain = limiter.computeGain (peaks[i], threshold, start + i, false);
            const double expected = reference.computeGain (expectedPeak, threshold, start + i, false);
            ASSERT_EQ (bitsOf (gain), bitsOf (expected)) << "sample " << start + i;
            reduced += gain < 1.0 ? 1 : 0;
        }
    }
    // Material that never reaches the threshold would prove nothing about the gains.
    EXPECT_GT (reduced, 0);
}

INSTANTIATE_TEST_SUITE_P (Material, TighterBounds, ::testing::ValuesIn (materials),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace aurvel
