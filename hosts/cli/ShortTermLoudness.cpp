#include "ShortTermLoudness.h"

#include "Report.h"

#include <Filters.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace aurvel::cli
{
namespace
{
constexpr int blocksPerWindow = 30; // 3 s of 100 ms steps

double loudnessOf (double meanSquare)
{
    return std::max (silenceDb, 10.0 * std::log10 (std::max (meanSquare, 1e-20)) - 0.691);
}
} // namespace

double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    const int hop = (int) (0.1 * sampleRate);
    const int numBlocks = hop > 0 ? numSamples / hop : 0;
    if (numBlocks == 0 || numChannels <= 0)
        return silenceDb;

    // Energy of each 100 ms step, all channels weighted 1.
    std::vector<double> blockEnergy ((size_t) numBlocks, 0.0);
    const KWeighting k = designKWeighting (sampleRate);
    for (int c = 0; c < numChannels; ++c)
    {
        BiquadState stage1, stage2;
        for (int b = 0; b < numBlocks; ++b)
        {
            double energy = 0.0;
            for (int i = b * hop; i < (b + 1) * hop; ++i)
            {
                const double y = processBiquad (k.stage2, stage2, processBiquad (k.stage1, stage1, channels[c][i]));
                energy += y * y;
            }
            blockEnergy[(size_t) b] += energy;
        }
    }

    const int window = std::min (blocksPerWindow, numBlocks);
    double windowEnergy = 0.0;
    for (int b = 0; b < window; ++b)
        windowEnergy += blockEnergy[(size_t) b];

    double loudest = windowEnergy;
    for (int b = window; b < numBlocks; ++b)
    {
        windowEnergy += blockEnergy[(size_t) b] - blockEnergy[(size_t) (b - window)];
        loudest = std::max (loudest, windowEnergy);
    }
    return loudnessOf (loudest / ((double) window * hop));
}

} // namespace aurvel::cli
