#pragma once

// Short-term loudness: K-weighted, ungated, over a window moved in 100 ms steps, as the product's meter
// shows it (with a 3 s window), read from the steps a LoudnessMeter sums.

#include <vector>

namespace aurvel::cli
{

// The loudest 3 s of the steps, in LUFS; -120 when there is no whole step. Fewer steps are measured whole.
double maxShortTermLoudness (const std::vector<double>& stepEnergies, int stepSamples);

// The first sample of the loudest stretch of the given length, on the steps' grid, such that the whole stretch
// lies inside numSamples; 0 when the audio is not longer.
long long loudestStretchStart (const std::vector<double>& stepEnergies, int stepSamples, long long numSamples,
                               double sampleRate, double stretchSeconds);

// The same of a finished buffer.
double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate);
int findLoudestStretch (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                        double stretchSeconds);

} // namespace aurvel::cli
