/*
 * Averages the filtered energy of both signals over a ring of 100 ms blocks, then publishes two
 * loudness figures and derives the match from their difference. Reset clears the history but keeps
 * the coefficients and block length that prepare sets.
 */
#include "OutputLoudness.h"

#include "LevelUnits.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{

void OutputLoudness::prepare (double sampleRate) noexcept
{
    const KWeighting k = designKWeighting (sampleRate);
    kStage1 = StereoCoefficients (k.stage1);
    kStage2 = StereoCoefficients (k.stage2);
    blockLength = (std::int32_t) (0.1 * sampleRate);
}

void OutputLoudness::reset() noexcept
{
    processedStage1.clear();
    processedStage2.clear();
    dryStage1.clear();
    dryStage2.clear();
    matchDb = 0.0;
    processedEnergy = dryEnergy = 0.0;
    std::fill (std::begin (processedBlocks), std::end (processedBlocks), 0.0);
    std::fill (std::begin (dryBlocks), std::end (dryBlocks), 0.0);
    blockSampleCount = blockIndex = blockCount = 0;
}

void OutputLoudness::closeBlock (MeterReadings& meters) noexcept
{
    processedBlocks[blockIndex] = processedEnergy / blockSampleCount;
    dryBlocks[blockIndex] = dryEnergy / blockSampleCount;
    processedEnergy = dryEnergy = 0.0;
    blockSampleCount = 0;
    blockIndex = (blockIndex + 1) % numBlocks;
    // Until the ring has wrapped, only the slots written so far count: after 5 blocks the mean
    // covers slots 0 to 4, so empty slots don't pull it down.
    blockCount = std::min (blockCount + 1, numBlocks);

    double processedSum = 0.0, drySum = 0.0;
    for (int i = 0; i < blockCount; ++i)
    {
        processedSum += processedBlocks[i];
        drySum += dryBlocks[i];
    }
    const double outputLufs = loudnessOfMeanSquare (processedSum / blockCount);
    const double inputLufs = loudnessOfMeanSquare (drySum / blockCount);
    meters.outputLufs.exchange ((float) outputLufs);
    meters.inputLufs.exchange ((float) inputLufs);

    // If either side is at or below -60 LUFS, the last match stays. Otherwise input -14 and output
    // -8 give -6 dB, while a quieter output gives 0, never a boost.
    if (outputLufs > -60.0 && inputLufs > -60.0)
        matchDb = std::clamp (inputLufs - outputLufs, -30.0, 0.0);
}

} // namespace aurvel
