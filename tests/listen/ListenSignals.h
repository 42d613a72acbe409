#pragma once

// Test and benchmark material for LISTEN: songs with a known balance, and the tests' shared mix.

#include "SyntheticMix.h"

#include <cstdint>
#include <vector>

namespace aurvel::listentest
{

using test::scaleToLoudness;
using test::StereoSignal;
using test::synthesiseMix;

// Noise whose long-term spectrum follows the reference tilt exactly (a song on the reference balance).
std::vector<float> tiltShapedNoise (int length, double sampleRate, std::uint32_t seed);

// A steady sine in both channels, scaled so that the measured loudness is lufs.
StereoSignal sineAtLoudness (double sampleRate, double seconds, double frequency, double lufs);

} // namespace aurvel::listentest
