#include "SynthesizedMix.h"

#include "LevelUnits.h"
#include "LoudnessMeasurement.h"
#include "SongRecipes.h"

#include <cmath>

namespace aurvel
{
namespace
{
template <typename Song> StereoSignal play (Song song, double sampleRate, int length)
{
    using namespace voices;
    StereoSignal mix{std::vector<float> ((size_t) length), std::vector<float> ((size_t) length)};
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const Frame frame =
            song.at ({t, pulseAt (t, beatSeconds), pulseAt (t, beatSeconds / 2.0), pulseAt (t, barSeconds)});
        mix.left[(size_t) i] = (float) frame.left;
        mix.right[(size_t) i] = (float) frame.right;
    }
    return mix;
}

double gainToLoudness (const StereoSignal& signal, double sampleRate, double lufs)
{
    const float* channels[2] = {signal.left.data(), signal.right.data()};
    const double measured = measureLoudness (channels, 2, signal.length(), sampleRate);
    return measured > -100.0 ? decibelsToGain (lufs - measured) : 1.0;
}

// With a float gain the product is rounded to single precision, with a double gain once, to the stored float.
template <typename Gain> void applyGain (StereoSignal& signal, Gain gain)
{
    for (auto* channel : {&signal.left, &signal.right})
        for (float& x : *channel)
            x = (float) (x * gain);
}
} // namespace

void scaleToLoudness (StereoSignal& signal, double sampleRate, double lufs)
{
    applyGain (signal, gainToLoudness (signal, sampleRate, lufs));
}

StereoSignal synthesizeMix (MixRecipe recipe, double sampleRate, int length)
{
    if (recipe == MixRecipe::chordSong)
    {
        auto mix = play (voices::ChordSong{}, sampleRate, length);
        // The chord song is levelled in single precision, as the samples recorded of it were.
        applyGain (mix, (float) gainToLoudness (mix, sampleRate, synthesizedMixLufs));
        return mix;
    }
    auto mix = play (voices::LeadSong{}, sampleRate, length);
    scaleToLoudness (mix, sampleRate, synthesizedMixLufs);
    return mix;
}

} // namespace aurvel
