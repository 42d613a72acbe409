/*
 * Checks filter designs through their coefficients, their frequency response and their output over
 * time. A helper evaluates a biquad's transfer function directly from its coefficients, so the
 * gain tests need no signal and no settling time. The Linkwitz-Riley test instead runs an impulse
 * through processBiquad, which also exercises the recursion and its state.
 */
#include "Filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace aurvel
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Evaluates the transfer function on the unit circle, with z1 standing for one sample of delay: 1
// kHz at 48 kHz turns it by -0.131 radians. The denominator starts at 1 and adds a1 and a2, so
// coefficients must be normalised and carry that sign.
std::complex<double> response (const BiquadCoefficients& c, double freqHz, double sampleRate)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * freqHz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// The two stages run in series, so their responses multiply before the conversion to decibels.
double gainDbAt (const KWeighting& k, double freqHz, double sampleRate)
{
    return 20.0 *
           std::log10 (std::abs (response (k.stage1, freqHz, sampleRate) * response (k.stage2, freqHz, sampleRate)));
}

// The expected order is b0, b1, b2, a1, a2. The tolerance is half a unit in the eighth decimal,
// the rounding of the listed values.
void expectCoefficients (const BiquadCoefficients& c, const double (&expected)[5])
{
    const double actual[5] = {c.b0, c.b1, c.b2, c.a1, c.a2};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (actual[i], expected[i], 5e-9) << "coefficient " << i;
}

TEST (KWeighting, CoefficientsAt48kHz)
{
    const KWeighting k = designKWeighting (48000.0);
    expectCoefficients (k.stage1, {1.52930494, -2.63612324, 1.15848487, -1.65377793, 0.70544450});
    expectCoefficients (k.stage2, {0.99502993, -1.99005985, 0.99502993, -1.99004745, 0.99007225});
}

TEST (KWeighting, GainAt1kHzIsTheSameAt44100And48000)
{
    for (double rate : {44100.0, 48000.0})
        EXPECT_NEAR (gainDbAt (designKWeighting (rate), 1000.0, rate), 0.44, 0.01) << rate;
}

// With b1 equal to a1, b2 to a2 and b0 at 1, numerator and denominator cancel at every frequency.
// The first two pairs must match exactly; b0 may be a few units in the last place off.
TEST (EqDesigns, ZeroGainIsIdentity)
{
    const double rate = 48000.0;
    const BiquadCoefficients designs[] = {
        designShelf (false, 100.0, 0.0, 0.7071, rate),
        designShelf (true, 10000.0, 0.0, 0.7071, rate),
        designPeak (300.0, 0.0, 0.9, rate),
        designPeak (4000.0, 0.0, 0.9, rate),
    };
    for (const auto& c : designs)
    {
        EXPECT_EQ (c.b1, c.a1);
        EXPECT_EQ (c.b2, c.a2);
        EXPECT_DOUBLE_EQ (c.b0, 1.0);
        for (double f : {20.0, 1000.0, 15000.0})
            EXPECT_NEAR (std::abs (response (c, f, rate)), 1.0, 1e-12);
    }
}

// The low shelf is measured a decade below its corner. The high shelf has only one octave of room
// before half the sample rate, hence its looser tolerance, while a peak must meet its gain at the
// centre itself.
TEST (EqDesigns, ShelvesAndPeaksReachTheirGain)
{
    const double rate = 44100.0;
    EXPECT_NEAR (20.0 * std::log10 (std::abs (response (designShelf (false, 100.0, 6.0, 0.7071, rate), 10.0, rate))),
                 6.0, 0.05);
    EXPECT_NEAR (20.0 *
                     std::log10 (std::abs (response (designShelf (true, 10000.0, -6.0, 0.7071, rate), 20000.0, rate))),
                 -6.0, 0.3);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (response (designPeak (1200.0, 4.0, 0.9, rate), 1200.0, rate))), 4.0,
                 1e-9);
}

// Each Butterworth section run twice, low plus high, is the all-pass of the same
// frequency: the band split relies on it to sum flat.
TEST (LinkwitzRiley, PairSumsToTheAllPassSection)
{
    for (double rate : {44100.0, 96000.0})
        for (double freq : {120.0, 1000.0, 4000.0})
        {
            const auto lp = designButterworth (ButterworthKind::lowPass, freq, rate);
            const auto hp = designButterworth (ButterworthKind::highPass, freq, rate);
            const auto ap = designButterworth (ButterworthKind::allPass, freq, rate);

            // Each pass needs its own state, since sharing one between the two runs of a section
            // would mix their histories.
            BiquadState lp1, lp2, hp1, hp2, apState;
            double worst = 0.0;
            // The filters are linear, so agreement on an impulse carries over to other signals.
            // The slowest case, 120 Hz at 96 kHz, decays by roughly e^-22 within 4096 samples, so
            // practically the whole response is compared.
            for (int n = 0; n < 4096; ++n)
            {
                const double x = n == 0 ? 1.0 : 0.0;
                const double sum = processBiquad (lp, lp2, processBiquad (lp, lp1, x)) +
                                   processBiquad (hp, hp2, processBiquad (hp, hp1, x));
                worst = std::max (worst, std::abs (sum - processBiquad (ap, apState, x)));
            }
            EXPECT_LT (worst, 1e-7) << freq << " Hz at " << rate;

            for (double f : {20.0, freq, 3.0 * freq})
                EXPECT_NEAR (std::abs (response (ap, f, rate)), 1.0, 1e-12);
        }
}

// 0.02 seconds at 48 kHz is 960 samples, so the coefficient is e^(-1/960), about 0.99896 per
// sample.
TEST (Conversions, OnePoleAndDecibels)
{
    EXPECT_DOUBLE_EQ (onePoleCoefficient (0.02, 48000.0), exactExp (-1.0 / 960.0));
    EXPECT_NEAR (dbToGain (-6.0), std::pow (10.0, -6.0 / 20.0), 1e-15);
    EXPECT_EQ (dbToGain (0.0), 1.0);
}

} // namespace
} // namespace aurvel
