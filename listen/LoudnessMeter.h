#pragma once

// Integrated loudness measured as the audio passes, in pieces of any size: the K-weighted power is
// summed into 100 ms steps and the gated 400 ms blocks are made of four steps each, so the memory
// grows by one number per 100 ms however long the audio is. Pure C++, one thread at a time.

#include "KWeightedPower.h"

#include <vector>

namespace aurvel
{

class LoudnessMeter
{
public:
    LoudnessMeter (double sampleRate, int numChannels);

    void process (const float* const* channels, int numSamples);

    // Gated integrated loudness of everything so far, in LUFS; -120 when nothing is measurable.
    double getIntegratedLoudness() const;

    // The K-weighted energy of every whole step so far, all channels summed with weight 1.
    const std::vector<double>& getStepEnergies() const noexcept { return steps; }
    int getStepSamples() const noexcept { return stepSamples; }

private:
    static constexpr int chunkSamples = 4096;

    KWeighting weighting;
    loudness::KWeightingState state;
    int numChannels;
    int stepSamples;
    std::vector<double> power;
    double stepSum = 0.0;
    int stepFilled = 0;
    std::vector<double> steps;
};

} // namespace aurvel
