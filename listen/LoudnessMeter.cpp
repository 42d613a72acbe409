/*
 * Filters the audio in chunks and carries the filter memory, the unfinished step's sum and its
 * fill count between calls, so a step may span several calls. The loudness can be asked for at any
 * point; the unfinished step is left out of it.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{

// At least one sample per step: with 0, stepFilled would never match and no step would ever be
// stored.
LoudnessMeter::LoudnessMeter (double sampleRate, int channels) :
    weighting (designKWeighting (sampleRate)), state (channels), numChannels (channels),
    stepSamples (std::max (1, (int) std::trunc (0.1 * sampleRate))), power ((size_t) chunkSamples)
{
}

void LoudnessMeter::process (const float* const* channels, int numSamples)
{
    const float* offset[8] = {};
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (chunkSamples, numSamples - done);
        for (int c = 0; c < std::min (numChannels, 8); ++c)
            offset[c] = channels[c] + done;
        loudness::accumulateChannelPower (weighting, state, offset, std::min (numChannels, 8), count, power.data());

        for (int j = 0; j < count; ++j)
        {
            stepSum += power[(size_t) j];
            if (++stepFilled == stepSamples)
            {
                steps.push_back (stepSum);
                stepSum = 0.0;
                stepFilled = 0;
            }
        }
        done += count;
    }
}

double LoudnessMeter::getIntegratedLoudness() const
{
    constexpr int stepsPerBlock = 4;
    if ((int) steps.size() < stepsPerBlock)
        return -120.0;

    std::vector<double> blocks (steps.size() - stepsPerBlock + 1);
    // Neighbouring blocks share three steps, so ten steps give seven blocks.
    for (size_t b = 0; b < blocks.size(); ++b)
        blocks[b] = (steps[b] + steps[b + 1] + steps[b + 2] + steps[b + 3]) / (stepsPerBlock * stepSamples);
    return loudness::gatedLoudness (blocks);
}

} // namespace aurvel
