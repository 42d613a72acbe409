/*
 * Turns per-step energies into one spread figure. A running sum yields the mean square of each
 * full window, the absolute gate drops quiet ones, and the survivors' average sets the relative
 * gate. What passes both is sorted as loudness for percentile, which needs a non-empty, ascending
 * list.
 */
#include "LoudnessRange.h"

#include <LevelUnits.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
constexpr int stepsPerWindow = 30; // 3 s of 100 ms steps
constexpr double absoluteGateLufs = -70.0;
constexpr double relativeGateLu = -20.0;

// The value below which the given fraction of the sorted values lies, between neighbours.
double percentile (const std::vector<double>& sorted, double fraction)
{
    // With 11 values, 0.95 gives position 9.5, halfway between the last two. A single value gives
    // position 0, so the range comes out as 0.
    const double position = fraction * (double) (sorted.size() - 1);
    const auto below = (size_t) std::floor (position);
    const auto above = std::min (below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (position - (double) below);
}
} // namespace

double loudnessRangeLu (const std::vector<double>& stepEnergies, int stepSamples)
{
    if (stepSamples <= 0 || stepEnergies.size() < (size_t) stepsPerWindow)
        return 0.0;

    const double windowSamples = (double) stepsPerWindow * stepSamples;
    std::vector<double> meanSquares;
    double sum = 0.0;
    for (size_t s = 0; s < stepEnergies.size(); ++s)
    {
        sum += stepEnergies[s];
        if (s >= (size_t) stepsPerWindow)
            sum -= stepEnergies[s - (size_t) stepsPerWindow];
        if (s + 1 >= (size_t) stepsPerWindow)
        {
            // Adding and subtracting can leave a tiny negative sum after loud steps depart, hence
            // the floor at zero.
            const double meanSquare = std::max (0.0, sum) / windowSamples;
            if (meanSquare > 0.0 && loudnessOfMeanSquare (meanSquare) > absoluteGateLufs)
                meanSquares.push_back (meanSquare);
        }
    }
    if (meanSquares.empty())
        return 0.0;

    double total = 0.0;
    for (const double m : meanSquares)
        total += m;
    // Averaged as power: equal numbers of windows at -20 and -50 LUFS average about -23, so the
    // gate lies near -43 and drops the quieter half.
    const double relativeGate = loudnessOfMeanSquare (total / (double) meanSquares.size()) + relativeGateLu;

    std::vector<double> gated;
    for (const double m : meanSquares)
        if (const double lufs = loudnessOfMeanSquare (m); lufs > relativeGate)
            gated.push_back (lufs);
    if (gated.empty())
        return 0.0;
    std::sort (gated.begin(), gated.end());
    return percentile (gated, 0.95) - percentile (gated, 0.10);
}

} // namespace aurvel::cli
