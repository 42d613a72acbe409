// Cost of the signal chain as a multiple of real time, on a synthetic mix.

#include "Filters.h"
#include "LevelUnits.h"
#include "LoudnessMeasurement.h"
#include "SignalChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace aurvel;

constexpr double pi = 3.14159265358979323846;

struct StereoBuffer
{
    std::vector<float> left, right;
};

// A kick on every beat, a bass line below 120 Hz, wide chords and hats, near -20 LUFS.
StereoBuffer synthesiseMix (double sampleRate, double seconds)
{
    // Truncated to whole samples: 2 s at 44100 Hz gives 88200 per channel.
    const int n = (int) (seconds * sampleRate);
    StereoBuffer b{std::vector<float> ((size_t) n), std::vector<float> ((size_t) n)};
    const double beat = 0.5;
    const double bassNotes[4] = {55.0, 55.0, 73.42, 49.0};
    const double chordNotes[3] = {261.63, 329.63, 392.0};
    // A fixed seed makes the hats, and so the whole mix, identical from run to run, which keeps
    // timings comparable.
    std::uint32_t noise = 12345u;

    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        // The integral of a falling pitch, 45 + 60·exp(-t/0.03) Hz, so the kick sweeps smoothly
        // from 105 Hz at the beat down towards 45 Hz. Multiplying a changing frequency by time
        // instead would give the wrong pitch.
        const double kickPhase = 2.0 * pi * (45.0 * inBeat + 60.0 * 0.03 * (1.0 - std::exp (-inBeat / 0.03)));
        const double kick = 0.9 * std::exp (-inBeat / 0.12) * std::sin (kickPhase);
        // Each note lasts two beats, one second, so the pattern repeats every four. A two-second
        // mix reaches just the two 55 Hz entries; the six-second one plays all four notes.
        const double bassFreq = bassNotes[(int) (t / (2.0 * beat)) % 4];
        const double bass = 0.35 * std::sin (2.0 * pi * bassFreq * t);

        double chordL = 0.0, chordR = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            // Left and right get the same three notes, but the right is detuned by 0.3% (392 Hz
            // becomes about 393.18) and phase-shifted per note, so the channels drift apart and
            // the chord sounds wide.
            chordL += std::sin (2.0 * pi * chordNotes[k] * t) + 0.3 * std::sin (2.0 * pi * 2.0 * chordNotes[k] * t);
            chordR += std::sin (2.0 * pi * chordNotes[k] * 1.003 * t + 0.7 * k) +
                      0.3 * std::sin (2.0 * pi * 2.0 * chordNotes[k] * 1.003 * t);
        }
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        noise = noise * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 0 to 16777215, which maps to -1 up to just under 1.
        const double white = (double) (noise >> 8) / 8388608.0 - 1.0;
        const double inEighth = std::fmod (t, beat / 2.0);
        const double hat = 0.15 * white * std::exp (-inEighth / 0.02);

        b.left[(size_t) i] = (float) (kick + bass + 0.08 * chordL + hat);
        // The hat goes in at half level and inverted, so it adds to the difference between the
        // channels.
        b.right[(size_t) i] = (float) (kick + bass + 0.08 * chordR - 0.5 * hat);
    }

    // Scale to about -20 LUFS with the chain's own K-weighting.
    const KWeighting k = designKWeighting (sampleRate);
    double energy = 0.0;
    for (auto* channel : {&b.left, &b.right})
    {
        // New filter states for each channel, so the end of the left channel does not ring into
        // the start of the right.
        BiquadState s1, s2;
        for (float x : *channel)
        {
            const double y = processBiquad (k.stage2, s2, processBiquad (k.stage1, s1, x));
            energy += y * y;
        }
    }
    // The sum covers both channels but is divided by the length of one, so this is the sum of the
    // two channel mean squares, as BS.1770 defines it for stereo, not their average.
    const double lufs = loudnessOfMeanSquare (energy / n);
    // A mix that measures -14 LUFS gets -6 dB, about half its amplitude.
    const float scale = (float) decibelsToGain (-20.0 - lufs);
    for (auto* channel : {&b.left, &b.right})
        for (float& x : *channel)
            x *= scale;
    return b;
}

// Times a chain that keeps running: it is prepared once, and every pass carries on from the state
// the last one left. The mix is made before the loop and is not timed.
void chainRealtime (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    // Benchmark arguments are integers, so push comes as a percentage: 200 means 2.0.
    const float push = (float) state.range (1) / 100.0f;
    const int blockSize = (int) state.range (2);

    const double seconds = 2.0;
    const StereoBuffer source = synthesiseMix (sampleRate, seconds);
    const int total = (int) source.left.size();

    SignalChain chain;
    chain.prepare (sampleRate, 2);
    ChainSettings settings;
    settings.push = push;

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* channels[2] = {left.data(), right.data()};

    for (auto _ : state)
    {
        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be short: 88200 samples in blocks of 4096 end with one of 2184.
            const int n = std::min (blockSize, total - start);
            // The chain works in place, so each block is copied afresh from the untouched source;
            // the copy is part of the measured time.
            std::memcpy (left.data(), source.left.data() + start, sizeof (float) * (size_t) n);
            std::memcpy (right.data(), source.right.data() + start, sizeof (float) * (size_t) n);
            chain.process (channels, 2, n, settings);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
    }
    // kIsRate divides by the measured time: 100 passes are 200 s of audio, and done in 0.5 s they
    // show as 400.
    state.counters["xRealtime"] =
        benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// What one LISTEN fitting trial asks of the chain: an offline chain, every EQ band moved, glue,
// punch on or off, push 0.7; two seconds of the mix in 512-sample blocks.
void offlinePickRealtime (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const bool withPunch = state.range (1) != 0;
    const double seconds = 2.0;
    const StereoBuffer source = synthesiseMix (sampleRate, seconds);
    const int total = (int) source.left.size();

    ChainSettings settings;
    settings.push = 0.7f;
    settings.eqLow = -2.5f;
    settings.eqLowMid = 0.74f;
    settings.eqMid = -1.07f;
    settings.eqPresence = 0.33f;
    settings.eqAir = -0.79f;
    settings.punch = withPunch ? 0.4f : 0.0f;
    // The punch argument also picks the glue mode, so the two cases differ in both settings.
    settings.glueMode = withPunch ? 1 : 2;

    std::vector<float> left ((size_t) total), right ((size_t) total);
    for (auto _ : state)
    {
        // Built and prepared inside the loop, so that set-up cost counts towards each trial.
        SignalChain chain;
        chain.prepare (sampleRate, 2, SignalChain::Use::offline);
        std::memcpy (left.data(), source.left.data(), sizeof (float) * (size_t) total);
        std::memcpy (right.data(), source.right.data(), sizeof (float) * (size_t) total);
        for (int start = 0; start < total; start += 512)
        {
            // The pointers step through the full-length buffers, so the whole song is processed in
            // place without copying block by block.
            float* channels[2] = {left.data() + start, right.data() + start};
            chain.process (channels, 2, std::min (512, total - start), settings);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.counters["xRealtime"] =
        benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void loudnessOfSixSeconds (benchmark::State& state)
{
    const double sampleRate = 48000.0;
    const double seconds = 6.0;
    const StereoBuffer source = synthesiseMix (sampleRate, seconds);
    const float* channels[2] = {source.left.data(), source.right.data()};

    for (auto _ : state)
        benchmark::DoNotOptimize (measureLoudness (channels, 2, (int) source.left.size(), sampleRate));
    state.counters["xRealtime"] =
        benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void chainArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : {44100, 48000, 96000, 192000})
        for (int push : {0, 100, 200})
            for (int block : {32, 512, 4096})
                b->Args ({rate, push, block});
    // The names follow the order of Args, which is also the order chainRealtime reads with
    // state.range.
    b->ArgNames ({"rate", "push", "block"});
    b->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (chainRealtime)->Apply (chainArguments);
BENCHMARK (offlinePickRealtime)
    ->ArgNames ({"rate", "punch"})
    ->ArgsProduct ({{44100, 48000}, {0, 1}})
    ->Unit (benchmark::kMillisecond);
BENCHMARK (loudnessOfSixSeconds)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
