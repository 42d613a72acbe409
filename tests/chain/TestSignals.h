#pragma once

// Signals and a block-cutting runner shared by the chain's tests.

#include "SeededNoise.h"
#include "SignalChain.h"
#include "SyntheticMix.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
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
    SeededNoise random{seed};
    for (auto& x : v)
        x = (float) random.next();
    return v;
}

// The tests' shared mix raised from -20 to -10 LUFS, as loud as a finished mix, then times gain.
inline Stereo musicLike (double sampleRate, double seconds, double gain = 1.0)
{
    auto mix = synthesiseMix (sampleRate, seconds);
    const double scale = gain * std::pow (10.0, 10.0 / 20.0);
    for (auto* channel : {&mix.left, &mix.right})
        for (float& x : *channel)
            x = (float) (x * scale);
    return {std::move (mix.left), std::move (mix.right)};
}

// Runs a whole buffer through the chain in place, cut into blocks by blockSizeAt (called per block).
inline void runChain (SignalChain& chain, Stereo& audio, const std::function<ChainSettings (int position)>& settingsAt,
                      const std::function<int (int blockIndex)>& blockSizeAt, int numChannels = 2)
{
    int position = 0;
    for (int block = 0; position < audio.size(); ++block)
    {
        const int n = std::min (blockSizeAt (block), audio.size() - position);
        float* channels[2] = {audio.left.data() + position, audio.right.data() + position};
        chain.process (channels, numChannels, n, settingsAt (position));
        position += n;
    }
}

inline void runChain (SignalChain& chain, Stereo& audio, const ChainSettings& settings, int blockSize,
                      int numChannels = 2)
{
    runChain (
        chain, audio, [&] (int) { return settings; }, [blockSize] (int) { return blockSize; }, numChannels);
}

inline ChainSettings settingsWithPush (float push)
{
    ChainSettings s;
    s.push = push;
    return s;
}

} // namespace aurvel::test
