/*
 * Measures the processed and the dry signal through the same K-weighting filters and derives how
 * far the output must be turned down to match the input. addRun filters the samples and sums their
 * energy until a block of 0.1 s is full; closeBlock then averages the recent blocks kept in a
 * ring, publishes both loudness readings and updates matchDb, which addRun hands out per sample.
 * prepare must come before addRun, since it sets the filters and the block length.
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

namespace
{
// The channel choice is a template argument, so it is settled outside the sample loop. A stereo
// sample adds the energies of both channels, not their average; a mono one adds the left alone.
template <bool stereo>
void sumRun (const StereoCoefficients& k1, const StereoCoefficients& k2, StereoBiquadState (&memory)[4],
             double& processedEnergy, double& dryEnergy, const float (*processed)[2], const float (*dry)[2],
             int length) noexcept
{
    // Local copies, so that no store of the sums can be taken to alias the filters' memory.
    StereoBiquadState p1 = memory[0], p2 = memory[1], d1 = memory[2], d2 = memory[3];
    double pe = processedEnergy, de = dryEnergy;
    for (int i = 0; i < length; ++i)
    {
        const StereoDouble p =
            processBiquad (k2, p2, processBiquad (k1, p1, StereoDouble (processed[i][0], processed[i][1])));
        const StereoDouble d = processBiquad (k2, d2, processBiquad (k1, d1, StereoDouble (dry[i][0], dry[i][1])));
        pe += p.left() * p.left();
        de += d.left() * d.left();
        if (stereo)
        {
            pe += p.right() * p.right();
            de += d.right() * d.right();
        }
    }
    memory[0] = p1;
    memory[1] = p2;
    memory[2] = d1;
    memory[3] = d2;
    processedEnergy = pe;
    dryEnergy = de;
}
} // namespace

void OutputLoudness::addRun (const float (*processed)[2], const float (*dry)[2], int length, bool stereo,
                             double* matchDbs, MeterReadings& meters) noexcept
{
    StereoBiquadState memory[4] = {processedStage1, processedStage2, dryStage1, dryStage2};
    for (int start = 0; start < length;)
    {
        // Up to the end of the run or of the block, whichever comes first; the match holds until the block closes.
        const int n = std::min (length - start, blockLength - blockSampleCount);
        // With blocks of 4800 samples and 4700 already counted, a run of 256 gets the old match
        // for 100 samples, then the updated one for the other 156.
        std::fill_n (matchDbs + start, n, matchDb);
        if (stereo)
            sumRun<true> (kStage1, kStage2, memory, processedEnergy, dryEnergy, processed + start, dry + start, n);
        else
            sumRun<false> (kStage1, kStage2, memory, processedEnergy, dryEnergy, processed + start, dry + start, n);
        blockSampleCount += n;
        start += n;
        if (blockSampleCount >= blockLength)
            closeBlock (meters);
    }
    processedStage1 = memory[0];
    processedStage2 = memory[1];
    dryStage1 = memory[2];
    dryStage2 = memory[3];
}

void OutputLoudness::closeBlock (MeterReadings& meters) noexcept
{
    processedBlocks[blockIndex] = processedEnergy / blockSampleCount;
    dryBlocks[blockIndex] = dryEnergy / blockSampleCount;
    processedEnergy = dryEnergy = 0.0;
    blockSampleCount = 0;
    blockIndex = (blockIndex + 1) % numBlocks;
    // Until the ring has filled once, the averages cover just the blocks closed since reset, not
    // the zeros in unused slots.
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

    // With either signal near silence the last match stays. An input at -20 and an output at -12
    // LUFS give -8 dB; an output quieter than the input would give a positive value, which the
    // clamp holds at 0, so the match never boosts.
    if (outputLufs > -60.0 && inputLufs > -60.0)
        matchDb = std::clamp (inputLufs - outputLufs, -30.0, 0.0);
}

} // namespace aurvel
