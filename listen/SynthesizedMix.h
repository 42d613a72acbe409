#pragma once

// Synthesized stand-ins for finished but unmastered songs, at -20 LUFS: a beat and a bass line under pitched
// parts. The same recipe, rate and length always give the same samples.

#include <vector>

namespace aurvel
{

struct StereoSignal
{
    std::vector<float> left, right;
    int length() const noexcept { return (int) left.size(); }
};

enum class MixRecipe
{
    chordSong, // the renderer's demo mix: four wide chords over a kick, a snare, hats and a centred bass
    leadSong,  // the tests' mix: a saturated bass, a wide pad and a lead melody over the beat
};

constexpr double synthesizedMixLufs = -20.0;

StereoSignal synthesizeMix (MixRecipe recipe, double sampleRate, int length);

// Scales both channels so that the measured loudness is lufs; silence stays silent.
void scaleToLoudness (StereoSignal& signal, double sampleRate, double lufs);

} // namespace aurvel
