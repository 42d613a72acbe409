#pragma once

// The conversions between levels and their units that the chain, the meters and LISTEN share.

#include <algorithm>
#include <cmath>

namespace aurvel
{

// ln(10) / 20: exp (dB * lnGainPerDecibel) is the linear gain of dB decibels.
inline constexpr double lnGainPerDecibel = 0.11512925464970229;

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
