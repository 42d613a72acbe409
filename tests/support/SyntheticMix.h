#pragma once

// The tests' stand-in for a raw song: the synthesized lead song at -20 LUFS, as many samples as whole
// sample periods fit in the given seconds.

#include <SynthesizedMix.h>

namespace aurvel::test
{

using aurvel::scaleToLoudness;
using aurvel::StereoSignal;

inline StereoSignal synthesiseMix (double sampleRate, double seconds)
{
    return synthesizeMix (MixRecipe::leadSong, sampleRate, (int) (seconds * sampleRate));
}

} // namespace aurvel::test
