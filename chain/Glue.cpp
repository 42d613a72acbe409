#include "Glue.h"

#include <cmath>

namespace aurvel
{
namespace
{
constexpr double attackSeconds[Glue::numBands] = { 0.030, 0.010, 0.005 };
constexpr float releaseSeconds[Glue::numBands] = { 0.3f, 0.2f, 0.12f };
constexpr float releaseFactor[4] = { 1.0f, 1.3f, 1.0f, 0.7f };
} // namespace

void Glue::PeakWindow::closeSubBlock (std::int32_t subBlockLength) noexcept
{
    slots[slotIndex] = subBlockPeak;
    subBlockPeak = 0.0;
    countdown = subBlockLength;
    slotIndex = (slotIndex + 1) % windowLength;
    windowPeak = 0.0;
    for (double s : slots)
        windowPeak = std::max (windowPeak, s);
}

void Glue::Band::updateWanted (float level) noexcept
{
    lastLevel = level;
    // A ratio of 1 wants no reduction at any level.
    if (ratio == 1.0f)
    {
        lastWanted = 0.0f;
        return;
    }
    const float over = 20.0f * std::log10 (std::max (level, 1e-9f)) - thresholdDb;
    if (2.0f * over < -6.0f)
        lastWanted = 0.0f;
    else if (2.0f * over > 6.0f)
        lastWanted = over - over / ratio;
    else
        lastWanted = (over + 3.0f) * (over + 3.0f) * (1.0f - 1.0f / ratio) / 12.0f;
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

} // namespace aurvel
