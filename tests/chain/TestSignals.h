#pragma once

// Signals and a block-cutting runner shared by the chain's tests.

#include "SignalChain.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace aurvel::test
{

constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
};

inline std::vector<float> sine (double freqHz, double amplitude, double sampleRate, int numSamples, double phase = 0.0)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * freqHz * i / sampleRate + phase));
    return v;
}

// Deterministic white noise in -1..1.
inline std::vector<float> noise (int numSamples, std::uint32_t seed)
{
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((double) (seed >> 8) / 8388608.0 - 1.0);
    }
    return v;
}

// A kick per beat, a bass line, detuned chords left and right, hats: a small finished-mix stand-in.
inline Stereo musicLike (double sampleRate, double seconds, double gain = 1.0)
{
    const int n = (int) (seconds * sampleRate);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::uint32_t seed = 99u;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, 0.5);
        const double kick = 0.8 * std::exp (-inBeat / 0.1) * std::sin (2.0 * pi * (48.0 * inBeat + 2.0 * (1.0 - std::exp (-inBeat / 0.03))));
        const double bass = 0.3 * std::sin (2.0 * pi * 55.0 * t);
        const double chordL = 0.1 * (std::sin (2.0 * pi * 261.6 * t) + std::sin (2.0 * pi * 329.6 * t) + std::sin (2.0 * pi * 392.0 * t));
        const double chordR = 0.1 * (std::sin (2.0 * pi * 262.4 * t + 1.0) + std::sin (2.0 * pi * 330.6 * t + 2.0) + std::sin (2.0 * pi * 393.1 * t));
        seed = seed * 1664525u + 1013904223u;
        const double hat = 0.2 * ((double) (seed >> 8) / 8388608.0 - 1.0) * std::exp (-std::fmod (t, 0.25) / 0.015);
        s.left[(size_t) i] = (float) (gain * (kick + bass + chordL + hat));
        s.right[(size_t) i] = (float) (gain * (kick + bass + chordR - hat));
    }
    return s;
}

// Runs a whole buffer through the chain in place, cut into blocks by blockSizeAt (called per block).
inline void runChain (SignalChain& chain, Stereo& audio, const std::function<ChainSettings (int position)>& settingsAt,
                      const std::function<int (int blockIndex)>& blockSizeAt, int numChannels = 2)
{
    int position = 0;
    for (int block = 0; position < audio.size(); ++block)
    {
        const int n = std::min (blockSizeAt (block), audio.size() - position);
        float* channels[2] = { audio.left.data() + position, audio.right.data() + position };
        chain.process (channels, numChannels, n, settingsAt (position));
        position += n;
    }
}

inline void runChain (SignalChain& chain, Stereo& audio, const ChainSettings& settings, int blockSize, int numChannels = 2)
{
    runChain (chain, audio, [&] (int) { return settings; }, [blockSize] (int) { return blockSize; }, numChannels);
}

inline ChainSettings settingsWithPush (float push)
{
    ChainSettings s;
    s.push = push;
    return s;
}

} // namespace aurvel::test
