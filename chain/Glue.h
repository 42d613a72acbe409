#pragma once

// GLUE: three-band peak compression (below 120 Hz, 120 Hz to 4 kHz, above 4 kHz)
// over a 20 ms peak window with a 6 dB soft knee, in four modes.

#include "BandSplit.h"
#include "ChainTypes.h"
#include "Filters.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace aurvel
{

class Glue
{
public:
    static constexpr int numBands = 3;
    static constexpr int windowLength = 20;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Recomputes the time constants only when the mode changes, so the envelopes carry on.
    void setMode (std::int32_t mode) noexcept;
    void setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept;

    // Detects on all processed channels and scales the glue bands in place.
    void process (Bands& bands) noexcept
    {
        const bool off = cachedMode == 0;

        const double lowGain = bandState[0].process (bands.low.abs().maxLane(), off, subBlock);
        const double midGain = bandState[1].process ((bands.lowMid + bands.highMid).abs().maxLane(), off, subBlock);
        const double highGain = bandState[2].process (bands.high.abs().maxLane(), off, subBlock);

        // A gain of exactly 1 leaves a band as it is, so the multiply is skipped.
        if (lowGain != 1.0)
            bands.low = bands.low * StereoDouble (lowGain);
        if (midGain != 1.0)
        {
            bands.lowMid = bands.lowMid * StereoDouble (midGain);
            bands.highMid = bands.highMid * StereoDouble (midGain);
        }
        if (highGain != 1.0)
            bands.high = bands.high * StereoDouble (highGain);
    }

    float getReductionDb (int band) const noexcept { return (float) bandState[band].envDb; }

private:
    struct PeakWindow
    {
        double slots[windowLength] {};
        double subBlockPeak = 0.0;
        double windowPeak = 0.0;
        std::int32_t slotIndex = 0;
        std::int32_t countdown = 0;

        // Returns the level K: the peak of roughly the last 20 ms.
        double push (double level, std::int32_t subBlockLength) noexcept
        {
            subBlockPeak = std::max (subBlockPeak, level);
            const double k = std::max (subBlockPeak, windowPeak);
            if (--countdown < 1)
                closeSubBlock (subBlockLength);
            return k;
        }

        void closeSubBlock (std::int32_t subBlockLength) noexcept;
        void clear() noexcept { *this = PeakWindow(); }
    };

    struct Band
    {
        double envDb = 0.0;
        double attack = 0.0;
        double release = 0.0;
        PeakWindow window;
        float ratio = 1.0f;
        float thresholdDb = 0.0f;
        // The knee is worked out only when the level or the block's amounts change, the gain only when the envelope moves.
        float lastLevel = -1.0f;
        float lastWanted = 0.0f;
        double lastEnvDb = 0.0;
        double lastGain = 1.0;

        double process (double detected, bool off, std::int32_t subBlockLength) noexcept
        {
            const double peak = window.push (detected, subBlockLength);
            if (off)
            {
                envDb = 0.0;
            }
            else
            {
                // Beyond the float range the single-precision knee would turn inf - inf into NaN.
                const float level = (float) std::min (peak, (double) FLT_MAX);
                if (level != lastLevel)
                    updateWanted (level);
                const double wanted = lastWanted;
                // At rest with nothing wanted the envelope stays exactly 0.
                if (wanted != 0.0 || envDb != 0.0)
                {
                    const double c = wanted > envDb ? attack : release;
                    envDb = c * envDb + (1.0 - c) * wanted;
                    if (envDb < 0.0000001)
                        envDb = 0.0;
                }
            }

            if (envDb != lastEnvDb)
            {
                lastEnvDb = envDb;
                lastGain = dbToGain (-envDb);
            }
            return lastGain;
        }

        void updateWanted (float level) noexcept;
    };

    double sampleRate = 44100.0;
    Band bandState[numBands];
    std::int32_t cachedMode = -1;
    std::int32_t subBlock = 44;
};

} // namespace aurvel
