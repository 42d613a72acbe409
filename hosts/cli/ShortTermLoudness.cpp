#include "ShortTermLoudness.h"

#include "Report.h"

#include <Filters.h>
#include <LevelUnits.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace aurvel::cli
{
namespace
{
constexpr double stepSeconds = 0.1;
constexpr int blocksPerShortTermWindow = 30; // 3 s of 100 ms steps

double loudnessOf (double meanSquare)
{
    return std::max (silenceDb, loudnessOfMeanSquare (meanSquare));
}

// K-weighted energy of each whole 100 ms step, all channels weighted 1.
std::vector<double> stepEnergies (const float* const* channels, int numChannels, int numSamples, int hop,
                                  double sampleRate)
{
    const int numBlocks = hop > 0 ? numSamples / hop : 0;
    std::vector<double> energies ((size_t) numBlocks, 0.0);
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
            energies[(size_t) b] += energy;
        }
    }
    return energies;
}

struct LoudestWindow
{
    int firstBlock = 0;
    double energy = 0.0;
};

// Running sum over windowBlocks steps; the earliest window wins a tie.
LoudestWindow loudestWindow (const std::vector<double>& energies, int windowBlocks)
{
    double sum = 0.0;
    for (int b = 0; b < windowBlocks; ++b)
        sum += energies[(size_t) b];

    LoudestWindow loudest{0, sum};
    for (int b = windowBlocks; b < (int) energies.size(); ++b)
    {
        sum += energies[(size_t) b] - energies[(size_t) (b - windowBlocks)];
        if (sum > loudest.energy)
            loudest = {b - windowBlocks + 1, sum};
    }
    return loudest;
}
} // namespace

double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    const int hop = (int) (stepSeconds * sampleRate);
    const auto energies = stepEnergies (channels, numChannels, numSamples, hop, sampleRate);
    if (energies.empty() || numChannels <= 0)
        return silenceDb;

    const int window = std::min (blocksPerShortTermWindow, (int) energies.size());
    return loudnessOf (loudestWindow (energies, window).energy / ((double) window * hop));
}

int findLoudestStretch (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                        double stretchSeconds)
{
    const int hop = (int) (stepSeconds * sampleRate);
    const int stretch = (int) (stretchSeconds * sampleRate);
    if (hop <= 0 || numSamples <= stretch)
        return 0;

    const auto energies = stepEnergies (channels, numChannels, numSamples, hop, sampleRate);
    // Only windows whose whole stretch lies inside the buffer may be chosen.
    const int lastStart = (numSamples - stretch) / hop;
    const int window = std::max (1, (int) std::ceil (stretchSeconds / stepSeconds - 1e-9));
    const std::vector<double> usable (energies.begin(),
                                      energies.begin() + std::min ((int) energies.size(), lastStart + window));
    if ((int) usable.size() < window)
        return 0;
    return std::min (loudestWindow (usable, window).firstBlock, lastStart) * hop;
}

} // namespace aurvel::cli
