#pragma once

// The conversions between levels and their units that the chain, the meters and LISTEN share.

#include "ExactMath.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{

// ln(10) / 20: exp (dB * lnGainPerDecibel) is the linear gain of dB decibels.
inline constexpr double lnGainPerDecibel = 0.11512925464970229;

// The linear gain of dB decibels as the chain's gains take it: one exponential, cheaper than a power.
inline double dbToGain (double dB) noexcept
{
    return exactExp (dB * lnGainPerDecibel);
}

// The linear gain of dB decibels as a power of ten, in the precision of dB; it may differ from
// dbToGain in the last bit, and the ceilings and the matched loudness are set with this one.
template <typename Number> Number decibelsToGain (Number dB) noexcept
{
    return std::pow (Number (10), dB / Number (20));
}

// The level, in decibels, of a linear gain or amplitude, in the precision of gain.
template <typename Number> Number gainToDecibels (Number gain) noexcept
{
    return Number (20) * decimalLog (gain);
}

// What a K-weighted mean square is offset by to read in LUFS.
inline constexpr double kWeightedOffsetDb = -0.691;

// The mean square below which a block counts as silence, so that silence has a finite loudness.
inline constexpr double silentMeanSquare = 1e-20;

// What a loudness reading shows before it has measured anything.
inline constexpr float unmeasuredLufs = -70.0f;

// The loudness, in LUFS, of a K-weighted mean square.
inline double loudnessOfMeanSquare (double meanSquare) noexcept
{
    return 10.0 * std::log10 (std::max (meanSquare, silentMeanSquare)) + kWeightedOffsetDb;
}

} // namespace aurvel
