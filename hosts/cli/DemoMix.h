#pragma once

// The demo mix: the synthesized chord song, a stand-in for a finished but unmastered song at about
// -20 LUFS, in the renderer's buffers. The same arguments always give the same samples.

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::cli
{

juce::AudioBuffer<float> synthesizeDemoMix (double sampleRate, double seconds);

} // namespace aurvel::cli
