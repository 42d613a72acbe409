#pragma once

// Everything one block derives from its settings: the clamped targets that the
// smoothing glides towards and the per-block amounts the stages read directly.

#include "ChainTypes.h"

#include <cstdint>

namespace aurvel
{

struct BlockAmounts
{
    double push = 0.0; // clamped to 0..2
    double targetGainDb = 0.0;
    double eqTargetDb[5]{};
    double saturation = 0.0;
    double clipBlend = 0.0;
    std::int32_t glueMode = 2;
    float glueAmount = 0.0f;
    float glueThresholdOffsetDb = 0.0f;
    double widthTargets[4]{1.0, 1.0, 1.0, 1.0};
    double mixTarget = 1.0;
    double punchTarget = 0.0;
    float ceilingLinear = 1.0f;
    float limitThreshold = 1.0f;
    bool truePeak = true;
    bool neutral = false;
    std::int32_t hearMode = Processed;
};

// A non-finite field falls back to its parameter default, so NaN can never reach a stage.
ChainSettings withFiniteValues (const ChainSettings& settings) noexcept;

BlockAmounts computeBlockAmounts (const ChainSettings& settings, const ChainTuning& tuning) noexcept;

} // namespace aurvel
