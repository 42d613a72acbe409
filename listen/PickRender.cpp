#include "PickRender.h"

#include "LoudnessMeasurement.h"
#include "PickJob.h"

#include <SignalChain.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace aurvel
{

ChainSettings makePickChainSettings (const Preset& pick) noexcept
{
    return settingsFromRawValues (pick.values, Processed);
}

double renderLoudness (const PickJob& job, const ChainSettings& settings, RenderScratch& scratch)
{
    const int length = std::max (0, std::min (job.length, (int) job.capture[0].size()));
    const int channels = std::clamp (job.channels, 1, 2);

    // Every trial starts from a fresh chain, so nothing carries over between trials; an offline
    // one, which renders the same output without the live chain's capture buffers and meters.
    auto chain = std::make_unique<SignalChain>();
    chain->prepare (job.sampleRate, channels, SignalChain::Use::offline);

    scratch.channels[0].assign (job.capture[0].begin(), job.capture[0].begin() + length);
    if ((int) job.capture[1].size() < length)
        scratch.channels[1] = scratch.channels[0];
    else
        scratch.channels[1].assign (job.capture[1].begin(), job.capture[1].begin() + length);

    float* data[2] = {scratch.channels[0].data(), scratch.channels[1].data()};
    for (int offset = 0; offset < length; offset += fittingBlockSize)
    {
        float* block[2] = {data[0] + offset, data[1] + offset};
        chain->process (block, channels, std::min (fittingBlockSize, length - offset), settings);
    }

    const int latency = std::min (chain->getLatencySamples(), length);
    const float* measured[2] = {data[0] + latency, data[1] + latency};
    return measureLoudness (measured, channels, length - latency, job.sampleRate);
}

} // namespace aurvel
