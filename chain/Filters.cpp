/*
 * Turns frequency, gain, q and sample rate into biquad coefficients. Each design computes the
 * angle per sample w0, builds the unnormalised section and divides by a0, which is why
 * BiquadCoefficients has no a0. The K-weighting pair reuses designShelf for its first stage and
 * works out its second in place. Sample rate and q must not be zero, and frequencies must lie
 * below Nyquist, which belowNyquist can ensure.
 */
#include "Filters.h"

namespace aurvel
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

BiquadCoefficients designShelf (bool highShelf, double freqHz, double gainDb, double q, double sampleRate) noexcept
{
    const double w0 = twoPi * freqHz / sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    // A is the square root of the linear gain, as the shelf reaches A * A: +12 dB gives A = 1.995
    // and a gain of 3.98. At 0 dB, A is 1 and the numerator equals the denominator.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sw / (2.0 * q);
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double ap = A + 1.0;
    const double am = A - 1.0;

    BiquadCoefficients c;
    if (!highShelf)
    {
        const double a0 = ap + am * cw + k;
        c.b0 = A * (ap - am * cw + k) / a0;
        c.b1 = 2.0 * A * (am - ap * cw) / a0;
        c.b2 = A * (ap - am * cw - k) / a0;
        c.a1 = -2.0 * (am + ap * cw) / a0;
        c.a2 = (ap + am * cw - k) / a0;
    }
    else
    {
        // The mirror image of the low shelf: cw changes sign throughout, and so do b1 and a1.
        const double a0 = ap - am * cw + k;
        c.b0 = A * (ap + am * cw + k) / a0;
        c.b1 = -2.0 * A * (am + ap * cw) / a0;
        c.b2 = A * (ap + am * cw - k) / a0;
        c.a1 = 2.0 * (am - ap * cw) / a0;
        c.a2 = (ap - am * cw - k) / a0;
    }
    return c;
}

BiquadCoefficients designPeak (double freqHz, double gainDb, double q, double sampleRate) noexcept
{
    const double w0 = twoPi * freqHz / sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sw / (2.0 * q);
    // The gain at the centre is (alpha * A) / (alpha / A) = A * A, so opposite gains swap
    // numerator and denominator and cancel out.
    const double a0 = 1.0 + alpha / A;

    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * A) / a0;
    c.b1 = -2.0 * cw / a0;
    c.a1 = c.b1;
    c.b2 = (1.0 - alpha * A) / a0;
    c.a2 = (1.0 - alpha / A) / a0;
    return c;
}

BiquadCoefficients designButterworth (ButterworthKind kind, double freqHz, double sampleRate) noexcept
{
    const double w0 = twoPi * freqHz / sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    // The divisor is 2q for q = 1/sqrt(2), the Butterworth value.
    const double alpha = sw / 1.41421356;
    const double a0 = 1.0 + alpha;

    BiquadCoefficients c;
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;

    switch (kind)
    {
        case ButterworthKind::lowPass:
            c.b0 = (1.0 - cw) / 2.0 / a0;
            c.b1 = (1.0 - cw) / a0;
            c.b2 = c.b0;
            break;
        case ButterworthKind::highPass:
            c.b0 = (1.0 + cw) / 2.0 / a0;
            c.b1 = -(1.0 + cw) / a0;
            c.b2 = c.b0;
            break;
        case ButterworthKind::allPass:
            // The numerator is the denominator in reverse order, so the magnitude is 1 at all
            // frequencies and only the phase changes.
            c.b0 = (1.0 - alpha) / a0;
            c.b1 = -2.0 * cw / a0;
            c.b2 = 1.0;
            break;
    }
    return c;
}

KWeighting designKWeighting (double sampleRate) noexcept
{
    KWeighting k;
    k.stage1 = designShelf (true, 1681.974450955533, 3.999843853973347, 0.7071752369554196, sampleRate);

    // The constant is already in radians per second, so twoPi is not applied. The divisor 1.00065
    // below stands for 2q, so designButterworth would give a different curve.
    const double w0 = 239.6122302906118 / sampleRate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / 1.0006540746477546;
    const double a0 = 1.0 + alpha;
    k.stage2.b0 = (1.0 + cw) / 2.0 / a0;
    k.stage2.b1 = -(1.0 + cw) / a0;
    k.stage2.b2 = k.stage2.b0;
    k.stage2.a1 = -2.0 * cw / a0;
    k.stage2.a2 = (1.0 - alpha) / a0;
    return k;
}

} // namespace aurvel
