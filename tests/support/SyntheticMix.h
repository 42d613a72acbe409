#pragma once

// The tests' stand-in for a raw song: kick, bass, snare, hats, a pad wider than its centre and a lead,
// at -20 LUFS. The same arguments always give the same samples.

#include <vector>

namespace aurvel::test
{

struct StereoSignal
{
    std::vector<float> left, right;
    int length() const noexcept { return (int) left.size(); }
};

StereoSignal synthesiseMix (double sampleRate, double seconds);

// Scales both channels so that the measured loudness is lufs.
void scaleToLoudness (StereoSignal& signal, double sampleRate, double lufs);

} // namespace aurvel::test
