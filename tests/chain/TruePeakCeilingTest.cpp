#include "SignalChain.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel
{
namespace
{
using test::Stereo;

// An 8-times windowed-sinc interpolator (65 taps per phase, Kaiser), sharper than the limiter's own.
class ReferenceOversampler
{
public:
    ReferenceOversampler()
    {
        for (int k = 1; k < factor; ++k)
            for (int m = -halfLength; m <= halfLength; ++m)
            {
                const double x = (double) k / factor - m;
                const double sinc = std::sin (test::pi * x) / (test::pi * x);
                const double r = x / (halfLength + 1);
                const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
                kernels[k][m + halfLength] = sinc * window;
            }
    }

    double truePeak (const std::vector<float>& v) const
    {
        const int n = (int) v.size();
        double peak = 0.0;
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs (v[(size_t) i]));
            for (int k = 1; k < factor; ++k)
            {
                double sum = 0.0;
                for (int m = -halfLength; m <= halfLength; ++m)
                {
                    const int j = i + m;
                    if (j >= 0 && j < n)
                        sum += v[(size_t) j] * kernels[k][m + halfLength];
                }
                peak = std::max (peak, std::abs (sum));
            }
        }
        return peak;
    }

private:
    static double besselI0 (double z)
    {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (z / 2.0) / k;
            sum += term * term;
        }
        return sum;
    }

    static constexpr int factor = 8;
    static constexpr int halfLength = 32;
    static constexpr double beta = 9.0;
    double kernels[factor][2 * halfLength + 1] {};
};

enum class Material { loudMix, fullScaleNoise, clicksAndQuarterRateSine };

Stereo make (Material m, double rate, int n)
{
    switch (m)
    {
        case Material::loudMix:
        {
            Stereo s = test::musicLike (rate, (double) n / rate, 2.5);
            s.left.resize ((size_t) n);
            s.right.resize ((size_t) n);
            return s;
        }
        case Material::fullScaleNoise:
            return { test::noise (n, 21u), test::noise (n, 22u) };
        case Material::clicksAndQuarterRateSine:
        {
            // A full-scale sine at a quarter of the rate sampled at ±0.707, with full-scale clicks on top.
            Stereo s { test::sine (rate / 4.0, 1.0, rate, n, test::pi / 4.0), test::sine (rate / 4.0, 1.0, rate, n, test::pi / 4.0) };
            for (int i = 0; i < n; i += 997)
            {
                s.left[(size_t) i] = 1.0f;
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
    TruePeakDetector d;
    d.design();
    double peak = 0.0;
    for (int n = 0; n < (int) v.size(); ++n)
    {
        peak = std::max (peak, (double) std::abs (v[(size_t) n]));
        for (int p = 0; p < TruePeakDetector::numPhases; ++p)
        {
            double sum = 0.0;
            for (int j = 0; j < TruePeakDetector::tapsPerPhase && j <= n; ++j)
                sum += (double) d.getPhaseCoefficient (p, j) * v[(size_t) (n - j)];
            peak = std::max (peak, std::abs (sum));
        }
    }
    return peak;
}

const ReferenceOversampler& oversampler()
{
    static const ReferenceOversampler o;
    return o;
}

struct CeilingCase
{
    double rate;
    Material material;
};

class TruePeakCeiling : public testing::TestWithParam<CeilingCase> {};

TEST_P (TruePeakCeiling, NothingGoesOverEvenBetweenSamples)
{
    const CeilingCase c = GetParam();
    const int n = (int) (0.25 * c.rate);
    const Stereo input = make (c.material, c.rate, n);

    for (float push : { 0.05f, 0.5f, 1.0f, 2.0f })
        for (float ceilingDb : { 0.0f, -1.0f, -3.0f })
        {
            SignalChain chain;
            chain.prepare (c.rate, 2);
            ChainSettings s = test::settingsWithPush (push);
            s.ceilingDb = ceilingDb;
            s.truePeak = true;
            s.drive = push > 1.0f ? 1.0f : 0.0f;
            Stereo audio = input;
            test::runChain (chain, audio, s, 512);

            const double ceiling = std::pow (10.0, ceilingDb / 20.0);
            for (const auto* ch : { &audio.left, &audio.right })
            {
                ASSERT_LE (productTruePeak (*ch), ceiling) << c.rate << " Hz, push " << push << ", ceiling " << ceilingDb;
                // An ideal reconstruction sees more of a hard-clipped signal's content near Nyquist than the
                // limiter's 32-tap phases do; the safety margin keeps even that within a quarter dB.
                ASSERT_LE (oversampler().truePeak (*ch), ceiling * std::pow (10.0, 0.3 / 20.0))
                    << c.rate << " Hz, push " << push << ", ceiling " << ceilingDb;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndMaterial, TruePeakCeiling,
    testing::Values (CeilingCase { 22050.0, Material::loudMix }, CeilingCase { 22050.0, Material::fullScaleNoise },
                     CeilingCase { 22050.0, Material::clicksAndQuarterRateSine },
                     CeilingCase { 44100.0, Material::loudMix }, CeilingCase { 44100.0, Material::fullScaleNoise },
                     CeilingCase { 44100.0, Material::clicksAndQuarterRateSine },
                     CeilingCase { 48000.0, Material::fullScaleNoise },
                     CeilingCase { 96000.0, Material::loudMix }, CeilingCase { 96000.0, Material::clicksAndQuarterRateSine },
                     CeilingCase { 192000.0, Material::loudMix }, CeilingCase { 192000.0, Material::fullScaleNoise },
                     CeilingCase { 192000.0, Material::clicksAndQuarterRateSine }));

TEST (SamplePeakCeiling, SamplesStayUnderButTheSignalBetweenThemMayNot)
{
    const double rate = 48000.0;
    const Stereo input = make (Material::clicksAndQuarterRateSine, rate, 12000);
    SignalChain chain;
    chain.prepare (rate, 2);
    ChainSettings s = test::settingsWithPush (0.05f);
    s.truePeak = false;
    Stereo audio = input;
    test::runChain (chain, audio, s, 512);

    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    float samplePeak = 0.0f;
    for (float x : audio.left)
        samplePeak = std::max (samplePeak, std::abs (x));
    EXPECT_LE (samplePeak, ceiling);
    EXPECT_GT (productTruePeak (audio.left), ceiling * 1.1);
}

} // namespace
} // namespace aurvel
