/*
 * Turns one block's settings and the fixed tuning into the amounts the stages use. Non-finite
 * fields are replaced first, then the values are clamped to their parameter ranges and combined
 * into gains, EQ targets, widths and limiter levels. PUSH enters many of these at once, in places
 * through a share that stops at 1.
 */
#include "BlockAmounts.h"

#include "LevelUnits.h"
#include "ParameterTable.h"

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

// std::clamp passes NaN through, so the value must already be finite, which withFiniteValues sees
// to.
double clampTo (float value, SettingRange range) noexcept
{
    return (double) std::clamp (value, range.lowest, range.highest);
}

bool isNeutral (const ChainSettings& s) noexcept
{
    const auto flat = [] (float gainDb) { return std::abs (gainDb) < 0.01f; };
    const auto unity = [] (float width) { return std::abs (width - 1.0f) < 0.005f; };

    // The low width is not tested because it has no effect at zero push; a negative push counts as
    // zero, as it clamps there.
    return s.push <= 0.0f && std::abs (s.punch) < 0.0001f && s.drive < 0.0001f && flat (s.eqLow) && flat (s.eqLowMid) &&
           flat (s.eqMid) && flat (s.eqPresence) && flat (s.eqAir) && unity (s.widthLowMid) && unity (s.widthHighMid) &&
           unity (s.widthHigh);
}
} // namespace

ChainSettings withFiniteValues (const ChainSettings& settings) noexcept
{
    ChainSettings s = settings;
    for (const auto& definition : parameterTable())
        if (auto field = definition.feeds.number)
            s.*field = finiteOr (s.*field, settingDefault (definition));
    return s;
}

BlockAmounts computeBlockAmounts (const ChainSettings& raw, const ChainTuning& tuning) noexcept
{
    const ChainSettings s = withFiniteValues (raw);
    BlockAmounts a;

    const double p = clampTo (s.push, settingRange (pPush));
    const double p1 = std::min (p, 1.0);
    const double pOver = std::max (p - 1.0, 0.0);
    // An unclamped drive would let an absurd value overflow the input gain.
    const double drive = clampTo (s.drive, settingRange (pDrive));

    a.push = p;
    // Push past 1 adds gain at its own rate: with the default tuning, push 1.5 and no drive give
    // 15 + 5.5 * 0.5 = 17.75 dB.
    a.targetGainDb = tuning.pushGainDb * p1 + tuning.pushOverGainDb * pOver + tuning.driveGainDb * drive;

    a.eqTargetDb[0] = clampTo (s.eqLow, settingRange (pLow)) + tuning.pushLowShelfDb * p;
    a.eqTargetDb[1] = clampTo (s.eqLowMid, settingRange (pLowMid));
    a.eqTargetDb[2] = clampTo (s.eqMid, settingRange (pMid));
    a.eqTargetDb[3] = clampTo (s.eqPresence, settingRange (pPresence));
    a.eqTargetDb[4] = clampTo (s.eqAir, settingRange (pAir)) + tuning.pushAirShelfDb * p;

    a.saturation = tuning.driveSaturation * drive + tuning.pushSaturation * p;
    // Zero up to the onset, then linear to clipAmount at push 2; with onset 0.25, push 1 gives
    // 0.75 / 1.75, about 0.43.
    a.clipBlend = tuning.clipAmount * std::max (p - tuning.clipOnsetPush, 0.0) / (2.0 - tuning.clipOnsetPush);

    const auto glueModes = settingRange (pGlue);
    // The mode indexes the two four-entry tables below, so it must be clamped before either is
    // read.
    a.glueMode = std::clamp (s.glueMode, (std::int32_t) glueModes.lowest, (std::int32_t) glueModes.highest);
    const float amountPerPush[4] = {1.0f, 0.6f, 1.0f, 1.6f};
    const float thresholdOffsets[4] = {0.0f, 4.0f, 0.0f, -4.0f};
    a.glueAmount = (float) p1 * amountPerPush[a.glueMode];
    a.glueThresholdOffsetDb = thresholdOffsets[a.glueMode];

    // Push fades the low width in from 1: a setting of 0.4 at push 0.5 gives 1 - 0.6 * 0.5 = 0.7.
    a.widthTargets[0] = 1.0 - (1.0 - clampTo (s.widthLow, settingRange (pWidthLow))) * p1;
    a.widthTargets[1] = clampTo (s.widthLowMid, settingRange (pWidthLowMid));
    a.widthTargets[2] = clampTo (s.widthHighMid, settingRange (pWidthHighMid));
    a.widthTargets[3] = clampTo (s.widthHigh, settingRange (pWidthHigh));
    a.mixTarget = clampTo (s.mix, settingRange (pMix));
    a.punchTarget = clampTo (s.punch, settingRange (pPunch));

    // The soft clip divides by the ceiling, so it takes the same clamped ceiling as the limiter.
    const float ceilingDb = (float) clampTo (s.ceilingDb, settingRange (pCeiling));
    a.truePeak = s.truePeak;
    a.ceilingLinear = decibelsToGain (ceilingDb);
    a.limitThreshold = decibelsToGain (ceilingDb - (a.truePeak ? 0.55f : 0.05f));

    a.neutral = isNeutral (s);
    a.hearMode = s.hearMode;
    return a;
}

} // namespace aurvel
