#pragma once

// The two synthesized songs, each a voice-by-voice recipe played one sample at a time at 120 beats per minute.

#include "MixVoices.h"
#include "SeededNoise.h"

#include <cmath>

namespace aurvel::voices
{

constexpr double beatSeconds = 0.5;
constexpr double barSeconds = 4.0 * beatSeconds;

struct Frame
{
    double left, right;
};

// A minor, F, G and E minor as wide detuned chords over a kick, a snare, hats and a centred bass under 120 Hz.
struct ChordSong
{
    struct Chord
    {
        double bassHz;     // fundamentals stay under 66 Hz so the bass and its octave stay below 120 Hz
        double notesHz[4]; // voiced from 220 Hz up
    };

    static constexpr Chord progression[] = {
        {55.00, {220.00, 261.63, 329.63, 440.00}},
        {43.65, {220.00, 261.63, 349.23, 440.00}},
        {49.00, {246.94, 293.66, 392.00, 493.88}},
        {41.20, {246.94, 329.63, 392.00, 493.88}},
    };

    XorshiftNoise noise{0x2545F491u};
    double previousNoise = 0.0;
    const double upDetune = std::pow (2.0, 4.0 / 1200.0);
    const double downDetune = 1.0 / upDetune;

    // One chord note on one side: six harmonics, detuned and phased per side so left and right differ.
    static double chordVoice (double hz, double t, double detune, double phaseOffset) noexcept
    {
        double sum = 0.0;
        for (int h = 1; h <= 6; ++h)
            sum += std::sin (twoPi * hz * detune * h * t + phaseOffset * h) / h;
        return sum;
    }

    Frame at (const Moment& m) noexcept
    {
        const double t = m.t;
        const double sinceBeat = m.beat.since;
        const double sinceEighth = m.eighth.since;
        const Chord& chord = progression[m.bar.index % 4];

        const double white = noise.next();
        const double bright = white - previousNoise; // a first difference tilts the noise up for the hats
        previousNoise = white;

        const double kick =
            fallingSine (sinceBeat, 50.0, 100.0, 0.03) * decay (sinceBeat, 0.22) * rampUp (sinceBeat, 0.002);
        const double snare =
            m.beat.index % 2 == 1
                ? (0.5 * sine (185.0, sinceBeat) * decay (sinceBeat, 0.05) + 0.6 * white * decay (sinceBeat, 0.12))
                : 0.0;
        const double hat = m.eighth.index % 2 == 1 ? bright * decay (sinceEighth, 0.03) : 0.0;
        const double bassEnvelope = (1.0 - decay (sinceEighth, 0.006)) * decay (sinceEighth, 0.35);
        const double bass = (sine (chord.bassHz, t) + 0.25 * sine (2.0 * chord.bassHz, t)) * bassEnvelope;

        double chordLeft = 0.0, chordRight = 0.0;
        for (int v = 0; v < 4; ++v)
        {
            chordLeft += chordVoice (chord.notesHz[v], t, upDetune, 0.0);
            chordRight += chordVoice (chord.notesHz[v], t, downDetune, 1.3 + 0.9 * v);
        }
        const double pad = rampUp (m.bar.since, 0.08) * rampUp (barSeconds - m.bar.since, 0.1);

        // Kick, snare and bass in the middle; hats a little to the right; chords spread wide.
        const double centre = 0.9 * kick + 0.35 * snare + 0.55 * bass;
        return {centre + 0.05 * hat + 0.09 * pad * chordLeft, centre + 0.08 * hat + 0.09 * pad * chordRight};
    }
};

// A saturated bass, a pad wider than its centre and a lead melody with vibrato over a kick, a snare and hats.
struct LeadSong
{
    static constexpr double bassNotes[4] = {55.0, 55.0, 73.42, 49.0};
    static constexpr double padNotes[4] = {220.0, 277.18, 329.63, 440.0};
    static constexpr double leadNotes[8] = {659.25, 587.33, 523.25, 587.33, 659.25, 783.99, 659.25, 523.25};

    SeededNoise noise{12345u};
    OnePole snareFilter, hatFilter;

    Frame at (const Moment& m) noexcept
    {
        const double t = m.t;
        const double inBeat = m.beat.since;

        const double kick = 0.9 * decay (inBeat, 0.15) * fallingSine (inBeat, 48.0, 90.0, 0.025);
        const double bassHz = bassNotes[(m.beat.index / 2) % 4];
        const double bass = 0.35 * (1.0 - 0.5 * decay (inBeat, 0.05)) * std::tanh (1.5 * sine (bassHz, t));

        const double snareNoise = snareFilter.highPass (noise.next(), 0.3);
        const double hatNoise = hatFilter.highPass (noise.next(), 0.6);
        const double snare =
            m.beat.index % 2 == 1 ? 0.5 * decay (inBeat, 0.08) * (0.6 * snareNoise + 0.4 * sine (190.0, t)) : 0.0;
        const double hat = 0.18 * hatNoise * decay (m.eighth.since, 0.025);

        double padL = 0.0, padR = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const double hz = padNotes[k];
            padL += sine (hz, t) + 0.25 * std::sin (twoPi * 3.0 * hz * t);
            padR += std::sin (twoPi * hz * 1.004 * t + 0.9 * k) + 0.25 * std::sin (twoPi * 3.0 * hz * 1.004 * t);
        }

        const double leadHz = leadNotes[m.eighth.index % 8];
        const double vibrato = 1.0 + 0.004 * sine (5.5, t);
        double lead = 0.0;
        for (int h = 1; h <= 6; ++h)
            lead += std::sin (twoPi * h * leadHz * vibrato * t) / h;
        lead *= 0.12 * (0.6 + 0.4 * sine (0.25, t));

        return {kick + bass + snare + 0.6 * hat + 0.05 * padL + lead,
                kick + bass + snare - 0.4 * hat + 0.05 * padR + lead};
    }
};

} // namespace aurvel::voices
