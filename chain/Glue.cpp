/*
 * Compresses three detection bands, with the two mid bands sharing one. For each run, process
 * takes levels from the band signals, the envelope kernel turns them into exponents, exp makes
 * those into gains and the last kernel applies them. The envelopes carry state from run to run, so
 * prepare, then setMode and setAmounts, come before the first run.
 */
#include "Glue.h"

#include "Filters.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{
namespace
{
constexpr double attackSeconds[Glue::numBands] = {0.030, 0.010, 0.005};
constexpr float releaseSeconds[Glue::numBands] = {0.3f, 0.2f, 0.12f};
constexpr float releaseFactor[4] = {1.0f, 1.3f, 1.0f, 0.7f};
} // namespace

void Glue::Envelopes::closeSubBlocks() noexcept
{
    for (Band& b : bands)
    {
        // The finished peak replaces the oldest slot, and the maximum is taken afresh because the
        // slot overwritten may have held it.
        b.slots[slotIndex] = b.subBlockPeak;
        b.subBlockPeak = 0.0;
        b.windowPeak = 0.0;
        for (double s : b.slots)
            b.windowPeak = std::max (b.windowPeak, s);
    }
    countdown = subBlockLength;
    slotIndex = (slotIndex + 1) % windowLength;
}

double Glue::Envelopes::knee (int band, float level) noexcept
{
    Band& b = bands[band];
    b.lastLevel = level;
    // A ratio of 1 wants no reduction at any level.
    if (b.ratio == 1.0f)
    {
        b.lastWanted = 0.0f;
        return 0.0;
    }
    const float over = gainToDecibels (std::max (level, 1e-9f)) - b.thresholdDb;
    // The knee spans 3 dB either side of the threshold and meets both straight parts: at ratio 2,
    // over = 0 wants 0.375 dB, and over = 3 wants 1.5 dB from either formula.
    if (2.0f * over < -6.0f)
        b.lastWanted = 0.0f;
    else if (2.0f * over > 6.0f)
        b.lastWanted = over - over / b.ratio;
    else
        b.lastWanted = (over + 3.0f) * (over + 3.0f) * (1.0f - 1.0f / b.ratio) / 12.0f;
    return (double) b.lastWanted;
}

void Glue::process (Bands* bands, int numSamples) noexcept
{
    // Room for maxRun samples, so numSamples must not exceed it.
    double detected[numBands][maxRun];
    for (int i = 0; i < numSamples; ++i)
    {
        detected[0][i] = bands[i].low.abs().maxLane();
        // Summed before abs, so the mids are detected as one signal; the louder channel sets the
        // level.
        detected[1][i] = (bands[i].lowMid + bands[i].highMid).abs().maxLane();
        detected[2][i] = bands[i].high.abs().maxLane();
    }

    // The gains of every band that moved go through the exp kernel; a band resting at 0 dB for
    // the whole run keeps a gain of exactly 1.
    const Kernels& k = *kernels;
    double exponents[numBands][maxRun];
    bool resting[numBands];
    k.envelopes (envelopes, detected, exponents, numSamples, cachedMode == 0, resting);
    for (int g = 0; g < numBands; ++g)
        if (!resting[g])
            k.exp (exponents[g], numSamples);
    k.gains (bands, exponents, resting, numSamples);
}

void Glue::prepare (const StagePreparation<Kernels>& preparation) noexcept
{
    sampleRate = preparation.sampleRate;
    kernels = &preparation.kernels;
    // About a millisecond, at 44100 Hz 44 samples, and never less than one.
    envelopes.subBlockLength = std::max (1, (int) (0.001 * sampleRate));
    // Makes the next setMode recompute its coefficients for the new sample rate.
    cachedMode = -1;
}

void Glue::reset() noexcept
{
    for (auto& b : envelopes.bands)
    {
        std::fill (std::begin (b.slots), std::end (b.slots), 0.0);
        b.subBlockPeak = b.windowPeak = 0.0;
        b.envDb = 0.0;
    }
    envelopes.countdown = 0;
    envelopes.slotIndex = 0;
}

void Glue::setMode (std::int32_t mode) noexcept
{
    if (mode == cachedMode)
        return;
    cachedMode = mode;
    for (int g = 0; g < numBands; ++g)
    {
        envelopes.bands[g].attack = onePoleCoefficient (attackSeconds[g], sampleRate);
        // The mode indexes releaseFactor, so it must be 0 to 3; mode 1 stretches the low band's
        // release from 0.3 to 0.39 s.
        envelopes.bands[g].release =
            onePoleCoefficient ((double) (releaseFactor[mode] * releaseSeconds[g]), sampleRate);
    }
}

void Glue::setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept
{
    for (int g = 0; g < numBands; ++g)
    {
        auto& b = envelopes.bands[g];
        // An amount of 0 gives ratio 1, hence no reduction; 0.5 turns a tuned 2 into 1.5.
        const float ratio = std::max (1.0f, 1.0f + (tuning.glueRatio[g] - 1.0f) * glueAmount);
        const float thresholdDb = tuning.glueThresholdDb[g] + thresholdOffsetDb;
        if (ratio != b.ratio || thresholdDb != b.thresholdDb)
        {
            b.ratio = ratio;
            b.thresholdDb = thresholdDb;
            // Levels are absolute values, so -1 matches none and the reduction kept from the old
            // curve isn't taken as current.
            b.lastLevel = -1.0f;
        }
    }
}

} // namespace aurvel
