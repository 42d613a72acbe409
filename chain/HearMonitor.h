#pragma once

// HEAR: what the host hears. AURVEL plays the processed output, BEFORE the delayed
// input, SAME LOUD the processed output turned down to the input's loudness; switching
// crossfades with the 20 ms smoothing.

#include "ChainTypes.h"
#include "LevelUnits.h"

#include <cmath>
#include <cstdint>

namespace aurvel
{

class HearMonitor
{
public:
    void reset() noexcept
    {
        beforeMix = 0.0;
        matchGain = 1.0;
    }

    void snap (std::int32_t hearMode) noexcept { beforeMix = hearMode == Before ? 1.0 : 0.0; }

    void step (std::int32_t hearMode, double matchDb, double smoothing) noexcept
    {
        const double matchTarget = hearMode == SameLoud ? matchDbToGain (matchDb) : 1.0;
        const double beforeTarget = hearMode == Before ? 1.0 : 0.0;
        beforeMix = glide (beforeMix, beforeTarget, smoothing);
        matchGain = glide (matchGain, matchTarget, smoothing);
    }

    float heard (float processed, float dry) const noexcept
    {
        if (beforeMix == 0.0 && matchGain == 1.0)
            return processed;
        return (float) (beforeMix * (double) dry + (double) processed * (1.0 - beforeMix) * matchGain);
    }

    double getBeforeMix() const noexcept { return beforeMix; }
    double getMatchGain() const noexcept { return matchGain; }

private:
    static double glide (double value, double target, double c) noexcept
    {
        value = target + c * (value - target);
        return std::abs (value - target) < 0.000001 ? target : value;
    }

    // matchDb only moves every 100 ms, so the power is worked out once per change.
    double matchDbToGain (double matchDb) noexcept
    {
        if (matchDb != cachedMatchDb)
        {
            cachedMatchDb = matchDb;
            cachedMatchGain = decibelsToGain (matchDb);
        }
        return cachedMatchGain;
    }

    double beforeMix = 0.0;
    double matchGain = 1.0;
    double cachedMatchDb = 0.0;
    double cachedMatchGain = 1.0;
};

} // namespace aurvel
