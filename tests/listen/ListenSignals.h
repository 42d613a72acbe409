#pragma once

// Test and benchmark material for LISTEN: songs with a known balance and a realistic mix.

#include <cstdint>
#include <vector>

namespace aurvel::listentest
{

struct StereoSignal
{
    std::vector<float> left, right;
    int length() const noexcept { return (int) left.size(); }
};

// Noise whose long-term spectrum follows the reference tilt exactly (a song on the reference balance).
std::vector<float> tiltShapedNoise (int length, double sampleRate, std::uint32_t seed);

// Kick, bass, snare, hats, a pad wider than its centre and a lead, about -20 LUFS: a raw mix.
StereoSignal synthesiseMix (double sampleRate, double seconds);

// A steady sine in both channels, scaled so that the measured loudness is lufs.
StereoSignal sineAtLoudness (double sampleRate, double seconds, double frequency, double lufs);

// Scales both channels so that the measured loudness is lufs.
void scaleToLoudness (StereoSignal& signal, double sampleRate, double lufs);

} // namespace aurvel::listentest
