#include "Glue.h"

#include <algorithm>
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

bool Glue::Band::run (const double* detected, double* exponents, int numSamples, bool off, std::int32_t subBlockLength) noexcept
{
    // The state lives in locals through the run: the stores to exponents could otherwise alias it.
    double env = envDb;
    double subBlockPeak = window.subBlockPeak;
    double windowPeak = window.windowPeak;
    std::int32_t countdown = window.countdown;
    float level = lastLevel;
    double wanted = lastWanted;
    bool resting = true;

    for (int i = 0; i < numSamples; ++i)
    {
        // K, the peak of roughly the last 20 ms.
        subBlockPeak = std::max (subBlockPeak, detected[i]);
        const double peak = std::max (subBlockPeak, windowPeak);
        if (--countdown < 1)
        {
            window.subBlockPeak = subBlockPeak;
            window.closeSubBlock (subBlockLength);
            subBlockPeak = window.subBlockPeak;
            windowPeak = window.windowPeak;
            countdown = window.countdown;
        }

        if (off)
        {
            env = 0.0;
        }
        else
        {
            // Beyond the float range the single-precision knee would turn inf - inf into NaN.
            const float newLevel = (float) std::min (peak, (double) FLT_MAX);
            if (newLevel != level)
            {
                updateWanted (newLevel);
                level = newLevel;
                wanted = lastWanted;
            }
            // At rest with nothing wanted the envelope stays exactly 0.
            if (wanted != 0.0 || env != 0.0)
            {
                const double c = wanted > env ? attack : release;
                env = c * env + (1.0 - c) * wanted;
                if (env < 0.0000001)
                    env = 0.0;
            }
        }

        exponents[i] = -env * 0.11512925464970229;
        resting = resting && env == 0.0;
    }

    envDb = env;
    window.subBlockPeak = subBlockPeak;
    window.windowPeak = windowPeak;
    window.countdown = countdown;
    return resting;
}

void Glue::process (Bands* bands, int numSamples) noexcept
{
    const bool off = cachedMode == 0;

    double detected[numBands][maxRun];
    for (int i = 0; i < numSamples; ++i)
    {
        detected[0][i] = bands[i].low.abs().maxLane();
        detected[1][i] = (bands[i].lowMid + bands[i].highMid).abs().maxLane();
        detected[2][i] = bands[i].high.abs().maxLane();
    }

    // The gains of every band that moved go through one exp pass; a band resting at 0 dB for
    // the whole run keeps a gain of exactly 1.
    double gains[numBands * maxRun];
    double* bandGains[numBands];
    int moving = 0;
    for (int g = 0; g < numBands; ++g)
    {
        double* out = gains + moving * numSamples;
        const bool resting = bandState[g].run (detected[g], out, numSamples, off, subBlock);
        bandGains[g] = resting ? nullptr : out;
        moving += resting ? 0 : 1;
    }
    expKernel (gains, moving * numSamples);

    // A gain of exactly 1 leaves a band as it is, so the multiply is skipped.
    if (const double* gain = bandGains[0])
        for (int i = 0; i < numSamples; ++i)
            if (gain[i] != 1.0)
                bands[i].low = bands[i].low * StereoDouble (gain[i]);
    if (const double* gain = bandGains[1])
        for (int i = 0; i < numSamples; ++i)
            if (gain[i] != 1.0)
            {
                bands[i].lowMid = bands[i].lowMid * StereoDouble (gain[i]);
                bands[i].highMid = bands[i].highMid * StereoDouble (gain[i]);
            }
    if (const double* gain = bandGains[2])
        for (int i = 0; i < numSamples; ++i)
            if (gain[i] != 1.0)
                bands[i].high = bands[i].high * StereoDouble (gain[i]);
}

void Glue::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    expKernel = exactExpKernel().run;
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
