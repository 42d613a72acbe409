#pragma once

// Second-order sections, the filter designs the stages share, and the one-pole
// convention. Everything runs in double precision.

#include "BiquadStep.h"
#include "LevelUnits.h"

#include "ExactMath.h"

#include <cmath>

namespace aurvel
{

struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct BiquadState
{
    double s1 = 0.0, s2 = 0.0;

    void clear() noexcept { s1 = s2 = 0.0; }
};

struct KWeighting
{
    BiquadCoefficients stage1; // high shelf
    BiquadCoefficients stage2; // high-pass
};

enum class ButterworthKind
{
    lowPass,
    highPass,
    allPass
};

inline double processBiquad (const BiquadCoefficients& c, BiquadState& s, double x) noexcept
{
    return biquadStep<OperatorOps<double>> (c, s, x);
}

BiquadCoefficients designShelf (bool highShelf, double freqHz, double gainDb, double q, double sampleRate) noexcept;
BiquadCoefficients designPeak (double freqHz, double gainDb, double q, double sampleRate) noexcept;
BiquadCoefficients designButterworth (ButterworthKind kind, double freqHz, double sampleRate) noexcept;
KWeighting designKWeighting (double sampleRate) noexcept;

// A design frequency at or above Nyquist gives an unstable section; low rates keep their
// bands just under it instead.
inline double belowNyquist (double freqHz, double sampleRate) noexcept
{
    return freqHz < 0.49 * sampleRate ? freqHz : 0.49 * sampleRate;
}

inline double onePoleCoefficient (double timeSeconds, double sampleRate) noexcept
{
    return exactExp (-1.0 / (timeSeconds * sampleRate));
}

} // namespace aurvel
