#include "DemoMix.h"

#include <LoudnessMeasurement.h>

#include <cmath>
#include <cstdint>

namespace aurvel::cli
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatSeconds = 0.5; // 120 beats per minute
constexpr double barSeconds = 4.0 * beatSeconds;

struct Chord
{
    double bassHz;     // fundamentals stay under 66 Hz so the bass and its octave stay below 120 Hz
    double notesHz[4]; // voiced from 220 Hz up
};

// A minor, F, G, E minor.
constexpr Chord progression[] = {
    {55.00, {220.00, 261.63, 329.63, 440.00}},
    {43.65, {220.00, 261.63, 349.23, 440.00}},
    {49.00, {246.94, 293.66, 392.00, 493.88}},
    {41.20, {246.94, 329.63, 392.00, 493.88}},
};

// A fixed-seed generator, so the mix is the same on every machine and every run.
class Noise
{
public:
    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) state / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state = 0x2545F491u;
};

double kick (double t)
{
    // A sine falling from 150 Hz to 50 Hz: the phase is the integral of 50 + 100 e^(-t/30ms).
    constexpr double sweep = 0.03;
    const double phase = twoPi * (50.0 * t + 100.0 * sweep * (1.0 - std::exp (-t / sweep)));
    return std::sin (phase) * std::exp (-t / 0.22) * std::min (1.0, t / 0.002);
}

double bass (double hz, double t, double sinceNote)
{
    const double envelope = (1.0 - std::exp (-sinceNote / 0.006)) * std::exp (-sinceNote / 0.35);
    return (std::sin (twoPi * hz * t) + 0.25 * std::sin (2.0 * twoPi * hz * t)) * envelope;
}

// One chord voice on one side: six harmonics, detuned and phased per side so left and right differ.
double chordVoice (double hz, double t, double detune, double phaseOffset)
{
    double sum = 0.0;
    for (int h = 1; h <= 6; ++h)
        sum += std::sin (twoPi * hz * detune * h * t + phaseOffset * h) / h;
    return sum;
}

double chordEnvelope (double sinceBar)
{
    return std::min (1.0, sinceBar / 0.08) * std::min (1.0, (barSeconds - sinceBar) / 0.1);
}
} // namespace

juce::AudioBuffer<float> synthesizeDemoMix (double sampleRate, double seconds)
{
    const int length = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> mix (2, length);
    float* left = mix.getWritePointer (0);
    float* right = mix.getWritePointer (1);

    Noise noise;
    double previousNoise = 0.0;
    const double upDetune = std::pow (2.0, 4.0 / 1200.0);
    const double downDetune = 1.0 / upDetune;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const int beat = (int) (t / beatSeconds);
        const double sinceBeat = t - beat * beatSeconds;
        const int eighth = (int) (t / (beatSeconds / 2.0));
        const double sinceEighth = t - eighth * (beatSeconds / 2.0);
        const int bar = (int) (t / barSeconds);
        const double sinceBar = t - bar * barSeconds;
        const Chord& chord = progression[bar % 4];

        const double white = noise.next();
        const double bright = white - previousNoise; // a first difference tilts the noise up for the hats
        previousNoise = white;

        const double kickSample = kick (sinceBeat);
        const bool snareBeat = beat % 2 == 1;
        const double snare = snareBeat ? (0.5 * std::sin (twoPi * 185.0 * sinceBeat) * std::exp (-sinceBeat / 0.05) +
                                          0.6 * white * std::exp (-sinceBeat / 0.12))
                                       : 0.0;
        const double hat = eighth % 2 == 1 ? bright * std::exp (-sinceEighth / 0.03) : 0.0;
        const double bassSample = bass (chord.bassHz, t, sinceEighth);

        double chordLeft = 0.0, chordRight = 0.0;
        for (int v = 0; v < 4; ++v)
        {
            chordLeft += chordVoice (chord.notesHz[v], t, upDetune, 0.0);
            chordRight += chordVoice (chord.notesHz[v], t, downDetune, 1.3 + 0.9 * v);
        }
        const double pad = chordEnvelope (sinceBar);

        // Kick, snare and bass in the middle; hats a little to the right; chords spread wide.
        const double centre = 0.9 * kickSample + 0.35 * snare + 0.55 * bassSample;
        left[i] = (float) (centre + 0.05 * hat + 0.09 * pad * chordLeft);
        right[i] = (float) (centre + 0.08 * hat + 0.09 * pad * chordRight);
    }

    const double loudness = measureLoudness (mix.getArrayOfReadPointers(), 2, length, sampleRate);
    if (loudness > -100.0)
        mix.applyGain ((float) std::pow (10.0, (demoMixLufs - loudness) / 20.0));
    return mix;
}

} // namespace aurvel::cli
