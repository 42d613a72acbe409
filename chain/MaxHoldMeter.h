#pragma once

// The two max-hold meters: the audio thread raises them, a reader takes them by
// exchanging them with 0.

#include "ChainTypes.h"
#include "LevelUnits.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace aurvel
{

// Storing max(stored, value) leaves the meter as it is unless value is larger, so only a rise is exchanged.
inline void raiseMaxHold (std::atomic<float>& meter, float value) noexcept
{
    if (value > meter.load())
        meter.exchange (value);
}

// The limiter's reduction in positive dB; the logarithm runs only for a gain below any
// gain already accounted for since the reader last took the meter.
class LimiterReductionMeter
{
public:
    void publish (std::atomic<float>& meter, double limiterGain) noexcept
    {
        const float stored = meter.load();
        if (stored != lastSeen)
        {
            lastSeen = stored;
            coveredGain = stored >= 0.0f ? 1.0 : 2.0;
        }
        if (limiterGain >= coveredGain)
            return;

        const float reductionDb = (float) -gainToDecibels (std::max (limiterGain, 1e-9));
        if (reductionDb > stored)
        {
            meter.exchange (reductionDb);
            lastSeen = reductionDb;
        }
        coveredGain = limiterGain;
    }

private:
    float lastSeen = 0.0f;
    double coveredGain = 1.0;
};

} // namespace aurvel
