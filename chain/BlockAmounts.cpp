#include "BlockAmounts.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{
namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

double clampTo (float value, float low, float high) noexcept
{
    return (double) std::clamp (value, low, high);
}

bool isNeutral (const ChainSettings& s) noexcept
{
    const auto flat = [] (float gainDb) { return std::abs (gainDb) < 0.01f; };
    const auto unity = [] (float width) { return std::abs (width - 1.0f) < 0.005f; };

    return s.push <= 0.0f
        && std::abs (s.punch) < 0.0001f
        && s.drive < 0.0001f
        && flat (s.eqLow) && flat (s.eqLowMid) && flat (s.eqMid) && flat (s.eqPresence) && flat (s.eqAir)
        && unity (s.widthLowMid) && unity (s.widthHighMid) && unity (s.widthHigh);
}
} // namespace

ChainSettings withFiniteValues (const ChainSettings& settings) noexcept
{
    ChainSettings s = settings;
    s.push = finiteOr (s.push, 1.0f);
    s.eqLow = finiteOr (s.eqLow, 0.0f);
    s.eqLowMid = finiteOr (s.eqLowMid, 0.0f);
    s.eqMid = finiteOr (s.eqMid, 0.0f);
    s.eqPresence = finiteOr (s.eqPresence, 0.0f);
    s.eqAir = finiteOr (s.eqAir, 0.0f);
    s.punch = finiteOr (s.punch, 0.0f);
    s.widthLow = finiteOr (s.widthLow, 0.0f);
    s.widthLowMid = finiteOr (s.widthLowMid, 1.0f);
    s.widthHighMid = finiteOr (s.widthHighMid, 1.0f);
    s.widthHigh = finiteOr (s.widthHigh, 1.0f);
    s.ceilingDb = finiteOr (s.ceilingDb, -1.0f);
    s.drive = finiteOr (s.drive, 0.0f);
    s.mix = finiteOr (s.mix, 1.0f);
    return s;
}

BlockAmounts computeBlockAmounts (const ChainSettings& raw, const ChainTuning& tuning) noexcept
{
    const ChainSettings s = withFiniteValues (raw);
    BlockAmounts a;

    const double p = clampTo (s.push, 0.0f, 2.0f);
    const double p1 = std::min (p, 1.0);
    const double pOver = std::max (p - 1.0, 0.0);
    // An unclamped drive would let an absurd value overflow the input gain.
    const double drive = clampTo (s.drive, 0.0f, 1.0f);

    a.push = p;
    a.targetGainDb = tuning.pushGainDb * p1 + tuning.pushOverGainDb * pOver + tuning.driveGainDb * drive;

    a.eqTargetDb[0] = clampTo (s.eqLow, -6.0f, 6.0f) + tuning.pushLowShelfDb * p;
    a.eqTargetDb[1] = clampTo (s.eqLowMid, -6.0f, 6.0f);
    a.eqTargetDb[2] = clampTo (s.eqMid, -6.0f, 6.0f);
    a.eqTargetDb[3] = clampTo (s.eqPresence, -6.0f, 6.0f);
    a.eqTargetDb[4] = clampTo (s.eqAir, -6.0f, 6.0f) + tuning.pushAirShelfDb * p;

    a.saturation = tuning.driveSaturation * drive + tuning.pushSaturation * p;
    a.clipBlend = tuning.clipAmount * std::max (p - tuning.clipOnsetPush, 0.0) / (2.0 - tuning.clipOnsetPush);

    a.glueMode = std::clamp (s.glueMode, 0, 3);
    const float amountPerPush[4] = { 1.0f, 0.6f, 1.0f, 1.6f };
    const float thresholdOffsets[4] = { 0.0f, 4.0f, 0.0f, -4.0f };
    a.glueAmount = (float) p1 * amountPerPush[a.glueMode];
    a.glueThresholdOffsetDb = thresholdOffsets[a.glueMode];

    a.widthTargets[0] = 1.0 - (1.0 - clampTo (s.widthLow, 0.0f, 1.0f)) * p1;
    a.widthTargets[1] = clampTo (s.widthLowMid, 0.0f, 1.5f);
    a.widthTargets[2] = clampTo (s.widthHighMid, 0.0f, 1.5f);
    a.widthTargets[3] = clampTo (s.widthHigh, 0.0f, 1.5f);
    a.mixTarget = clampTo (s.mix, 0.0f, 1.0f);
    a.punchTarget = clampTo (s.punch, -1.0f, 1.0f);

    // The soft clip divides by the ceiling, so it takes the same clamped ceiling as the limiter.
    const float ceilingDb = std::clamp (s.ceilingDb, -3.0f, 0.0f);
    a.truePeak = s.truePeak;
    a.ceilingLinear = std::pow (10.0f, ceilingDb / 20.0f);
    a.limitThreshold = std::pow (10.0f, (ceilingDb - (a.truePeak ? 0.55f : 0.05f)) / 20.0f);

    a.neutral = isNeutral (s);
    a.hearMode = s.hearMode;
    return a;
}

} // namespace aurvel
