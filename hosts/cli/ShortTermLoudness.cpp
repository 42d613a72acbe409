/*
 * Finds the loudest window in a series of energies summed over 100 ms steps, either as a loudness
 * figure or as the sample where the window starts. Both questions go through one running-sum
 * search, which needs at least a full window of steps, so the callers shorten the window or return
 * early. The buffer versions first run a LoudnessMeter over the audio and then use its steps.
 */
#include "ShortTermLoudness.h"

#include "Report.h"

#include <LoudnessMeter.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
constexpr double stepSeconds = 0.1;
constexpr int stepsPerShortTermWindow = 30; // 3 s of 100 ms steps

double loudnessOf (double meanSquare)
{
    // The inner floor keeps log10 away from zero: silence gives -200.691, which the outer floor
    // lifts to -120. A mean square of 1.0 gives -0.691.
    return std::max (silenceDb, 10.0 * std::log10 (std::max (meanSquare, 1e-20)) - 0.691);
}

struct LoudestWindow
{
    long long firstStep = 0;
    double energy = 0.0;
};

// Running sum over windowSteps of the first usable steps; the earliest window wins a tie.
LoudestWindow loudestWindow (const std::vector<double>& energies, size_t usable, int windowSteps)
{
    double sum = 0.0;
    for (int b = 0; b < windowSteps; ++b)
        sum += energies[(size_t) b];

    LoudestWindow loudest{0, sum};
    for (size_t b = (size_t) windowSteps; b < usable; ++b)
    {
        // With 30 steps per window, b = 30 adds step 30 and drops step 0, so the window now starts
        // at step 1.
        sum += energies[b] - energies[b - (size_t) windowSteps];
        if (sum > loudest.energy)
            loudest = {(long long) (b - (size_t) windowSteps + 1), sum};
    }
    return loudest;
}

LoudnessMeter meterOver (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    LoudnessMeter meter (sampleRate, numChannels);
    meter.process (channels, numSamples);
    return meter;
}
} // namespace

double maxShortTermLoudness (const std::vector<double>& stepEnergies, int stepSamples)
{
    if (stepEnergies.empty())
        return silenceDb;
    const int window = std::min (stepsPerShortTermWindow, (int) stepEnergies.size());
    // The energies are sums over samples, so the mean square needs the window's sample count: 30
    // steps of 4800 samples divide by 144000.
    return loudnessOf (loudestWindow (stepEnergies, stepEnergies.size(), window).energy /
                       ((double) window * stepSamples));
}

long long loudestStretchStart (const std::vector<double>& stepEnergies, int stepSamples, long long numSamples,
                               double sampleRate, double stretchSeconds)
{
    const auto stretch = (long long) (stretchSeconds * sampleRate);
    if (stepSamples <= 0 || numSamples <= stretch)
        return 0;

    // Only windows whose whole stretch lies inside the audio may be chosen.
    const long long lastStart = (numSamples - stretch) / stepSamples;
    // A part step counts as a whole one: 2.5 s takes 25 steps, 2.55 s takes 26. The tiny
    // subtraction stops rounding noise from adding a step, and a window has at least one.
    const int window = std::max (1, (int) std::ceil (stretchSeconds / stepSeconds - 1e-9));
    // The last window starts at usable - window, hence never after lastStart. For 480000 samples,
    // a stretch of 144000 and steps of 4800, lastStart is 70 and up to 100 steps are usable.
    const auto usable = (size_t) std::min<long long> ((long long) stepEnergies.size(), lastStart + window);
    // A stretch rounded up to whole steps can need more of them than the audio filled; the search
    // would then read past the end.
    if ((long long) usable < window)
        return 0;
    return std::min (loudestWindow (stepEnergies, usable, window).firstStep, lastStart) * stepSamples;
}

double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    if (numChannels <= 0)
        return silenceDb;
    const auto meter = meterOver (channels, numChannels, numSamples, sampleRate);
    return maxShortTermLoudness (meter.getStepEnergies(), meter.getStepSamples());
}

int findLoudestStretch (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                        double stretchSeconds)
{
    const auto meter = meterOver (channels, numChannels, numSamples, sampleRate);
    return (int) loudestStretchStart (meter.getStepEnergies(), meter.getStepSamples(), numSamples, sampleRate,
                                      stretchSeconds);
}

} // namespace aurvel::cli
