/*
 * Computes the signal sample by sample from the rate and a fixed noise seed, so repeated calls at
 * one rate give the same audio.
 */
#include "Stimulus.h"

#include <cmath>
#include <cstdint>

namespace aurvel::wav
{

Audio makeStimulus (int sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    const long frames = 3L * sampleRate;
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign (2, std::vector<float> ((size_t) frames, 0.0f));

    const double toneLevel = std::pow (10.0, -20.0 / 20.0);
    std::uint32_t seed = 0x2545f491u;
    auto noise = [&seed]
    {
        // The multiplication wraps modulo 2^32, as unsigned arithmetic does. The upper 24 bits,
        // divided by 2^23 and shifted down by 1, give values from -1 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return (double) (seed >> 8) / 8388608.0 - 1.0;
    };

    for (long i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate;
        double l = 0.0, r = 0.0;
        if (t >= 1.0 && t < 2.5)
        {
            l = toneLevel * std::sin (2.0 * pi * 1000.0 * t);
            r = toneLevel * std::sin (2.0 * pi * 1500.0 * t);
        }
        else if (t >= 2.5)
        {
            // Left and right take turns drawing from one sequence, which makes their noise differ.
            l = 0.3 * noise();
            r = 0.3 * noise();
        }
        audio.channels[0][(size_t) i] = (float) l;
        audio.channels[1][(size_t) i] = (float) r;
    }
    // At 48000 Hz the clicks land on frames 24000 and 28800, both within the silent first second.
    audio.channels[0][(size_t) (sampleRate / 2)] = 0.5f;
    audio.channels[1][(size_t) (sampleRate * 6 / 10)] = 0.5f;
    return audio;
}

} // namespace aurvel::wav
