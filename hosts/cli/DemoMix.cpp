/*
 * Turns the synthesizer's separate left and right channels into one two-channel buffer.
 */
#include "DemoMix.h"

#include <SynthesizedMix.h>

#include <cmath>

namespace aurvel::cli
{

juce::AudioBuffer<float> synthesizeDemoMix (double sampleRate, double seconds)
{
    // Rounding keeps a product like 959.9999 from losing a frame.
    const StereoSignal song =
        synthesizeMix (MixRecipe::chordSong, sampleRate, (int) std::llround (seconds * sampleRate));
    juce::AudioBuffer<float> mix (2, song.length());
    mix.copyFrom (0, 0, song.left.data(), song.length());
    mix.copyFrom (1, 0, song.right.data(), song.length());
    return mix;
}

} // namespace aurvel::cli
