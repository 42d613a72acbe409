/*
 * Filters each channel through two K-weighting stages, sums the squares into one power value per
 * sample, averages that over overlapping blocks and gates the averages twice. measureLoudness runs
 * all of this on a whole buffer with fresh filter state. Filtering and gating are separate
 * functions, so LoudnessMeter can use them on audio that arrives in pieces, which must then come
 * in order with the same state.
 */
#include "LoudnessMeasurement.h"

#include "KWeightedPower.h"
#include "LevelUnits.h"

#include <cmath>
#include <memory>
#include <vector>

namespace aurvel
{
namespace
{
// Stands for "nothing measurable". It can't be mistaken for a reading, since blocks at or under
// the -70 gate never enter the final mean.
constexpr double noLoudness = -120.0;
constexpr double absoluteGateLufs = -70.0;
constexpr double relativeGateLu = 10.0;

double blockLoudness (double meanSquare) noexcept
{
    return loudnessOfMeanSquare (meanSquare);
}

// Non-finite samples count as silence, as everywhere else in the product, instead of poisoning every later block.
inline double finiteOrZero (float x) noexcept
{
    // x - x is 0 for a finite sample but NaN for an infinity or a NaN. Compiler options that
    // assume finite math could fold the test away.
    return (x - x == 0.0f) ? (double) x : 0.0;
}

inline double kWeight (const KWeighting& k, BiquadState& s1, BiquadState& s2, float x) noexcept
{
    return processBiquad (k.stage2, s2, processBiquad (k.stage1, s1, finiteOrZero (x)));
}

} // namespace

namespace loudness
{
void accumulateChannelPower (const KWeighting& k, KWeightingState& state, const float* const* channels, int numChannels,
                             int numSamples, double* power)
{
    static const float silence = 0.0f;
    int c = 0;

    // The pair's filters share the two lanes of one vector, each lane doing its channel's arithmetic.
    const StereoCoefficients stage1 (k.stage1), stage2 (k.stage2);
    // Of three channels, 0 and 1 are taken here as a pair and 2 is left to the mono branch below.
    for (; c + 1 < numChannels; c += 2)
    {
        const float* left = channels[c];
        const float* right = channels[c + 1];
        const bool first = (c == 0);
        auto& pair = state.pairs[(size_t) (c / 2)];
        // The filters' memory is worked on in locals: a store to power could alias the carried state,
        // which would keep it out of registers.
        StereoBiquadState s1 = pair.stage1, s2 = pair.stage2;

        for (int j = 0; j < numSamples; ++j)
        {
            const StereoDouble x (finiteOrZero (left != nullptr ? left[j] : silence),
                                  finiteOrZero (right != nullptr ? right[j] : silence));
            const StereoDouble y = processBiquad (stage2, s2, processBiquad (stage1, s1, x));
            const StereoDouble squares = y * y;
            // The first pair overwrites power, so the caller need not clear it. Left goes in
            // before right, the order in which single channels would be added, so the rounding is
            // the same.
            const double sum = (first ? 0.0 : power[j]) + squares.left();
            power[j] = sum + squares.right();
        }
        // Without this the next piece would not continue the filters from where this one ended.
        pair.stage1 = s1;
        pair.stage2 = s2;
    }

    if (c < numChannels)
    {
        const float* mono = channels[c];
        const bool first = (c == 0);

        BiquadState s1 = state.monoStage1, s2 = state.monoStage2;

        for (int j = 0; j < numSamples; ++j)
        {
            const double y = kWeight (k, s1, s2, mono != nullptr ? mono[j] : silence);
            power[j] = (first ? 0.0 : power[j]) + y * y;
        }
        state.monoStage1 = s1;
        state.monoStage2 = s2;
    }
}

double gatedLoudness (const std::vector<double>& blockMeanSquares)
{
    double gatedSum = 0.0;
    int gatedCount = 0;
    for (const double z : blockMeanSquares)
        if (blockLoudness (z) > absoluteGateLufs)
        {
            gatedSum += z;
            ++gatedCount;
        }

    if (gatedCount == 0)
        return noLoudness;

    // The mean is taken over energies, not loudness values. With half the blocks at -20 and half
    // at -40 it is about -23, so the gate is about -33, the quiet half drops out and the result is
    // -20.
    const double relativeGate = blockLoudness (gatedSum / gatedCount) - relativeGateLu;

    double keptSum = 0.0;
    int keptCount = 0;
    for (const double z : blockMeanSquares)
    {
        const double l = blockLoudness (z);
        // The absolute gate is tested again because the relative one can lie below it: a mean of
        // -65 puts it at -75.
        if (l > absoluteGateLufs && l > relativeGate)
        {
            keptSum += z;
            ++keptCount;
        }
    }

    if (keptCount == 0)
        return noLoudness;

    return blockLoudness (keptSum / keptCount);
}
} // namespace loudness

double measureLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return noLoudness;

    // Compared as doubles before the casts, so a huge rate can't overflow an int. Under 10 Hz the
    // hop would be 0 and the block count would divide by it.
    const double blockLengthExact = std::trunc (0.4 * sampleRate);
    const double hopExact = std::trunc (0.1 * sampleRate);
    if ((double) numSamples < blockLengthExact || hopExact < 1.0)
        return noLoudness;

    const int blockLength = (int) blockLengthExact;
    const int hop = (int) hopExact;

    std::unique_ptr<double[]> power (new double[(size_t) numSamples]);
    if (channels != nullptr && numChannels > 0)
    {
        loudness::KWeightingState state (numChannels);
        loudness::accumulateChannelPower (designKWeighting (sampleRate), state, channels, numChannels, numSamples,
                                          power.get());
    }
    else
        std::fill (power.get(), power.get() + numSamples, 0.0);

    // One second at 48000 Hz gives (48000 - 19200) / 4800 + 1 = 7 blocks; a tail shorter than a
    // hop is left out.
    const int numBlocks = (numSamples - blockLength) / hop + 1;
    std::vector<double> blockMeanSquares ((size_t) numBlocks);

    double windowSum = 0.0;
    for (int j = 0; j < blockLength; ++j)
        windowSum += power[j];
    blockMeanSquares[0] = windowSum / blockLength;

    for (int b = 1; b < numBlocks; ++b)
    {
        const int start = b * hop;
        // The window slides: the hop that leaves is subtracted and the one that enters is added,
        // instead of summing the whole block again.
        for (int j = start - hop; j < start; ++j)
            windowSum -= power[j];
        for (int j = start + blockLength - hop; j < start + blockLength; ++j)
            windowSum += power[j];
        blockMeanSquares[(size_t) b] = windowSum / blockLength;
    }

    return loudness::gatedLoudness (blockMeanSquares);
}

} // namespace aurvel
