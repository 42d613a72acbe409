#pragma once

// The K-weighted power and the gating that the one-shot measurement and the streaming meter share.

#include "Filters.h"
#include "StereoBiquad.h"

#include <vector>

namespace aurvel::loudness
{

// The filters' memory for every channel, carried from one call to the next by a streaming meter.
struct KWeightingState
{
    struct Pair
    {
        StereoBiquadState stage1, stage2;
    };
    std::vector<Pair> pairs; // one per two channels
    BiquadState monoStage1, monoStage2;

    explicit KWeightingState (int numChannels) : pairs ((size_t) (numChannels / 2)) {}
};

// Sums the K-weighted power of every channel into power[0..numSamples), two channels per pass so their
// filters overlap; each power[j] still receives its channels' squares in channel order.
void accumulateChannelPower (const KWeighting& k, KWeightingState& state, const float* const* channels, int numChannels,
                             int numSamples, double* power);

// The gated loudness of 400 ms blocks given by their mean squares, or -120 when nothing passes the gates.
double gatedLoudness (const std::vector<double>& blockMeanSquares);

} // namespace aurvel::loudness
