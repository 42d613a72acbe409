#pragma once

// The tone balance and stereo width of a captured song, as the pick builder needs them.

#include "SongProfile.h"

#include <array>
#include <vector>

namespace aurvel
{

struct PickJob;

constexpr int analysisFftSize = 8192;
constexpr int analysisHop = 4096;

SongProfile analyseSong (const PickJob& job);

// The steps of analyseSong, usable on their own.

// Mean |X[k]|^2, k = 0 ... size / 2, over Hann-windowed frames of the mid signal; right may be left.
// Needs at least analysisFftSize samples.
std::vector<double> averagePowerSpectrum (const float* left, const float* right, int length);

// Where finished songs sit: -5 dB per octave through 0 dB at 1 kHz, then -6 dB per octave above 4 kHz.
double referenceTiltDb (double frequency) noexcept;

// Mean tilt-corrected level of each band's bins in an averagePowerSpectrum result.
std::array<double, numAnalysisBands> bandLevelsDb (const std::vector<double>& power, double sampleRate);

std::array<double, numAnalysisBands> toneDeviationsDb (const std::array<double, numAnalysisBands>& bandLevels) noexcept;

// Side over mid energy of both channels high-passed at 120 Hz, in dB.
double sideToMidDb (const float* left, const float* right, int length, double sampleRate) noexcept;

} // namespace aurvel
