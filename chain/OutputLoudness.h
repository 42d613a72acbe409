#pragma once

// Short-term loudness (3 s of 100 ms blocks, K-weighted, ungated) of the processed
// output and of the delayed input side by side, and how far apart they are.

#include "ChainTypes.h"
#include "StereoBiquad.h"

#include <cstdint>

namespace aurvel
{

class OutputLoudness
{
public:
    static constexpr int numBlocks = 30;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void addSample (StereoDouble processed, StereoDouble dry, bool stereo) noexcept
    {
        const StereoDouble p =
            processBiquad (kStage2, processedStage2, processBiquad (kStage1, processedStage1, processed));
        const StereoDouble d = processBiquad (kStage2, dryStage2, processBiquad (kStage1, dryStage1, dry));
        processedEnergy += p.left() * p.left();
        dryEnergy += d.left() * d.left();
        if (stereo)
        {
            processedEnergy += p.right() * p.right();
            dryEnergy += d.right() * d.right();
        }
    }

    // Once per sample: closes a block when it is full and then publishes both figures.
    void advance (MeterReadings& meters) noexcept
    {
        if (++blockSampleCount >= blockLength)
            closeBlock (meters);
    }

    // addSample and advance over a run, with the filters' memory and the sums held in registers;
    // matchDb[i] is getMatchDb () as it stood before sample i.
    void addRun (const float (*processed)[2], const float (*dry)[2], int length, bool stereo, double* matchDbs,
                 MeterReadings& meters) noexcept;

    // Input minus output loudness, limited to -30..0 dB.
    double getMatchDb() const noexcept { return matchDb; }

private:
    void closeBlock (MeterReadings& meters) noexcept;

    StereoCoefficients kStage1, kStage2;
    StereoBiquadState processedStage1, processedStage2, dryStage1, dryStage2;
    double matchDb = 0.0;
    double processedEnergy = 0.0;
    double dryEnergy = 0.0;
    double processedBlocks[numBlocks]{};
    double dryBlocks[numBlocks]{};
    std::int32_t blockSampleCount = 0;
    std::int32_t blockLength = 4410;
    std::int32_t blockIndex = 0;
    std::int32_t blockCount = 0;
};

} // namespace aurvel
