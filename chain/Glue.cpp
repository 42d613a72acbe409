#include "Glue.h"

#include "Filters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace aurvel
{
namespace
{
constexpr double attackSeconds[Glue::numBands] = { 0.030, 0.010, 0.005 };
constexpr float releaseSeconds[Glue::numBands] = { 0.3f, 0.2f, 0.12f };
constexpr float releaseFactor[4] = { 1.0f, 1.3f, 1.0f, 0.7f };

float wantedReduction (float level, float thresholdDb, float ratio) noexcept
{
    const float over = 20.0f * std::log10 (std::max (level, 1e-9f)) - thresholdDb;
    if (2.0f * over < -6.0f)
        return 0.0f;
    if (2.0f * over > 6.0f)
        return over - over / ratio;
    return (over + 3.0f) * (over + 3.0f) * (1.0f - 1.0f / ratio) / 12.0f;
}
} // namespace

double Glue::PeakWindow::push (double level, std::int32_t subBlockLength) noexcept
{
    subBlockPeak = std::max (subBlockPeak, level);
    const double k = std::max (subBlockPeak, windowPeak);

    if (--countdown < 1)
    {
        slots[slotIndex] = subBlockPeak;
        subBlockPeak = 0.0;
        countdown = subBlockLength;
        slotIndex = (slotIndex + 1) % windowLength;
        windowPeak = 0.0;
        for (double s : slots)
            windowPeak = std::max (windowPeak, s);
    }
    return k;
}

double Glue::Band::process (double detected, bool off, std::int32_t subBlockLength) noexcept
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
        {
            lastLevel = level;
            // A ratio of 1 wants no reduction at any level.
            lastWanted = ratio == 1.0f ? 0.0f : wantedReduction (level, thresholdDb, ratio);
        }
        const double wanted = lastWanted;
        const double c = wanted > envDb ? attack : release;
        envDb = c * envDb + (1.0 - c) * wanted;
        if (envDb < 0.0000001)
            envDb = 0.0;
    }

    reductionDb = (float) envDb;
    if (envDb != lastEnvDb)
    {
        lastEnvDb = envDb;
        lastGain = dbToGain (-envDb);
    }
    return lastGain;
}

void Glue::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    subBlock = std::max (1, (int) (0.001 * sampleRate));
    cachedMode = -1;
}

void Glue::reset() noexcept
{
    for (auto& b : bandState)
    {
        b.window.clear();
        b.envDb = 0.0;
        b.reductionDb = 0.0f;
    }
}

void Glue::setMode (std::int32_t mode) noexcept
{
    if (mode == cachedMode)
        return;
    cachedMode = mode;
    for (int g = 0; g < numBands; ++g)
    {
        bandState[g].attack = onePoleCoefficient (attackSeconds[g], sampleRate);
        bandState[g].release = onePoleCoefficient ((double) (releaseFactor[mode] * releaseSeconds[g]), sampleRate);
    }
}

void Glue::setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept
{
    for (int g = 0; g < numBands; ++g)
    {
        auto& b = bandState[g];
        const float ratio = std::max (1.0f, 1.0f + (tuning.glueRatio[g] - 1.0f) * glueAmount);
        const float thresholdDb = tuning.glueThresholdDb[g] + thresholdOffsetDb;
        if (ratio != b.ratio || thresholdDb != b.thresholdDb)
        {
            b.ratio = ratio;
            b.thresholdDb = thresholdDb;
            b.lastLevel = -1.0f;
        }
    }
}

void Glue::process (Bands& bands) noexcept
{
    const bool off = cachedMode == 0;

    const double lowGain = bandState[0].process (bands.low.abs().maxLane(), off, subBlock);
    bands.low = bands.low * StereoDouble (lowGain);

    const double midGain = bandState[1].process ((bands.lowMid + bands.highMid).abs().maxLane(), off, subBlock);
    bands.lowMid = bands.lowMid * StereoDouble (midGain);
    bands.highMid = bands.highMid * StereoDouble (midGain);

    const double highGain = bandState[2].process (bands.high.abs().maxLane(), off, subBlock);
    bands.high = bands.high * StereoDouble (highGain);
}

} // namespace aurvel
