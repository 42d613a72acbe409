/*
 * Builds a repeatable stereo song from kick, bass, snare, hat, pad and lead, then scales it to a
 * set loudness. Each sample is computed from its time, apart from the noise generator and two
 * filter states that carry over from sample to sample. Scaling comes last, so the part levels set
 * only the balance between them.
 */
#include "SyntheticMix.h"

#include "SeededNoise.h"

#include <LoudnessMeasurement.h>

#include <cmath>

namespace aurvel::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

void scaleToLoudness (StereoSignal& signal, double sampleRate, double lufs)
{
    const float* channels[2] = {signal.left.data(), signal.right.data()};
    const double measured = measureLoudness (channels, 2, signal.length(), sampleRate);
    // A signal measured at -26 with a target of -20 needs 6 dB, a gain of about 1.995. Both
    // channels share it, which keeps the stereo balance.
    const double gain = std::pow (10.0, (lufs - measured) / 20.0);
    for (auto* channel : {&signal.left, &signal.right})
        for (float& x : *channel)
            x = (float) (x * gain);
}

StereoSignal synthesiseMix (double sampleRate, double seconds)
{
    const int n = (int) (seconds * sampleRate);
    StereoSignal mix{std::vector<float> ((size_t) n), std::vector<float> ((size_t) n)};
    const double beat = 60.0 / 120.0;
    const double bassNotes[4] = {55.0, 55.0, 73.42, 49.0};
    const double padNotes[4] = {220.0, 277.18, 329.63, 440.0};
    const double leadNotes[8] = {659.25, 587.33, 523.25, 587.33, 659.25, 783.99, 659.25, 523.25};
    SeededNoise random{12345u};
    double hatLow = 0.0, snareLow = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);

        // This phase is the integral of a falling pitch: 138 Hz at the start of the beat, settling
        // towards 48 Hz.
        const double kickPhase = 2.0 * pi * (48.0 * inBeat + 90.0 * 0.025 * (1.0 - std::exp (-inBeat / 0.025)));
        const double kick = 0.9 * std::exp (-inBeat / 0.15) * std::sin (kickPhase);

        // Each note lasts two beats, one second, so the line repeats every four seconds.
        const double bassFreq = bassNotes[(beatIndex / 2) % 4];
        const double bassEnvelope = 1.0 - 0.5 * std::exp (-inBeat / 0.05);
        const double bass = 0.35 * bassEnvelope * std::tanh (1.5 * std::sin (2.0 * pi * bassFreq * t));

        // Both values are drawn for every sample, even when the snare is silent, so the noise
        // sequence doesn't depend on the beat.
        const double white = random.next();
        const double white2 = random.next();
        const bool snareBeat = (beatIndex % 2) == 1;
        // Tracks the low part of the noise; subtracting it below leaves the bright part.
        snareLow += 0.3 * (white - snareLow);
        const double snare = snareBeat ? 0.5 * std::exp (-inBeat / 0.08) *
                                             (0.6 * (white - snareLow) + 0.4 * std::sin (2.0 * pi * 190.0 * t))
                                       : 0.0;
        hatLow += 0.6 * (white2 - hatLow);
        const double inEighth = std::fmod (t, beat / 2.0);
        const double hat = 0.18 * (white2 - hatLow) * std::exp (-inEighth / 0.025);

        double padL = 0.0, padR = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            padL += std::sin (2.0 * pi * padNotes[k] * t) + 0.25 * std::sin (2.0 * pi * 3.0 * padNotes[k] * t);
            // The right pad is tuned 0.4 % higher, 220 Hz becoming 220.88, so the channels drift
            // apart.
            padR += std::sin (2.0 * pi * padNotes[k] * 1.004 * t + 0.9 * k) +
                    0.25 * std::sin (2.0 * pi * 3.0 * padNotes[k] * 1.004 * t);
        }

        const double leadFreq = leadNotes[(int) (t / (beat / 2.0)) % 8];
        const double vibrato = 1.0 + 0.004 * std::sin (2.0 * pi * 5.5 * t);
        double lead = 0.0;
        for (int h = 1; h <= 6; ++h)
            lead += std::sin (2.0 * pi * h * leadFreq * vibrato * t) / h;
        lead *= 0.12 * (0.6 + 0.4 * std::sin (2.0 * pi * 0.25 * t));

        mix.left[(size_t) i] = (float) (kick + bass + snare + 0.6 * hat + 0.05 * padL + lead);
        // The hat enters with opposite sign here, which places it mostly in the stereo difference.
        mix.right[(size_t) i] = (float) (kick + bass + snare - 0.4 * hat + 0.05 * padR + lead);
    }

    scaleToLoudness (mix, sampleRate, -20.0);
    return mix;
}

} // namespace aurvel::test
