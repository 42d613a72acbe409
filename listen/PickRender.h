#pragma once

// One offline trial of a pick: the captured audio through a fresh chain, and its loudness.

#include "Setting.h"

#include <ChainTypes.h>

#include <vector>

namespace aurvel
{

struct PickJob;

constexpr int fittingBlockSize = 512;

// The chain settings a pick's values give, converted as the live parameters are, heard processed.
ChainSettings makePickChainSettings (const Pick& pick) noexcept;

// Reusable working copies of the captured channels, so repeated trials need not allocate them.
struct RenderScratch
{
    std::vector<float> channels[2];
};

// Loudness of the job's capture rendered with these settings, the chain's delay left out.
double renderLoudness (const PickJob& job, const ChainSettings& settings, RenderScratch& scratch);

} // namespace aurvel
