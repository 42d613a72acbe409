#include "Dither.h"

#include "CliError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace aurvel::cli
{
namespace
{
// Error feedback of the shaped mode: the written noise is E(z) (1 + sum c[k] z^-(k+1)). Each set is the
// minimum-phase filter of order 9 that minimises the noise power weighted by how well hearing detects it: the
// threshold of hearing in quiet, held between -10 and 30 dB, solved as a linear prediction of that weighting.
// Against plain TPDF it lowers the noise by about 14 dB below 4 kHz and raises it by about 14 dB above 15 kHz.
constexpr double shaping44100[OutputDither::shapingOrder] = {
    -2.075926575173873,  2.0735448047227933,  -0.8129321673392274, -0.3765800194375803, 0.6799903040557174,
    -0.1311464796871324, -0.2746008626544597, 0.29592550429543174, -0.08346345829189118};
constexpr double shaping48000[OutputDither::shapingOrder] = {
    -2.056308340318556, 1.8122960992197115,   -0.35432388402676346, -0.6203495475749216, 0.4650937974478547,
    0.2026595200828332, -0.33753701096857824, 0.14177523816176027,  0.022326350035346037};

const double* shapingFor (double sampleRate) noexcept
{
    if (sampleRate == 44100.0)
        return shaping44100;
    if (sampleRate == 48000.0)
        return shaping48000;
    return nullptr;
}

// A fixed seed per channel, so the same render writes the same file.
constexpr std::uint64_t seedBase = 0x41757276656c4431ull;
} // namespace

DitherMode parseDitherMode (const std::string& text)
{
    if (text == "none")
        return DitherMode::none;
    if (text == "tpdf")
        return DitherMode::tpdf;
    if (text == "shaped")
        return DitherMode::shaped;
    throw usageError ("--dither must be none, tpdf or shaped, not \"" + text + "\"");
}

const char* ditherModeName (DitherMode mode)
{
    switch (mode)
    {
        case DitherMode::none:
            return "none";
        case DitherMode::tpdf:
            return "tpdf";
        case DitherMode::shaped:
            return "shaped";
    }
    return "none";
}

std::optional<DitherMode> parseDitherOption (const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return parseDitherMode (*value);
}

DitherChoice chooseDither (std::optional<DitherMode> requested, SampleFormat format, double sampleRate)
{
    DitherChoice choice;
    if (format == SampleFormat::float32)
        return choice;
    choice.requested = requested.value_or (format == SampleFormat::int16 ? DitherMode::tpdf : DitherMode::none);
    choice.applied = choice.requested;
    if (choice.requested == DitherMode::shaped && shapingFor (sampleRate) == nullptr)
    {
        choice.applied = DitherMode::tpdf;
        char rate[32];
        std::snprintf (rate, sizeof (rate), "%.0f", sampleRate);
        choice.note =
            std::string ("the shaped dither is designed for 44100 and 48000 Hz; at ") + rate + " Hz plain TPDF is used";
    }
    return choice;
}

std::string describeDither (const DitherChoice& choice)
{
    switch (choice.applied)
    {
        case DitherMode::none:
            return "none";
        case DitherMode::tpdf:
            return "TPDF";
        case DitherMode::shaped:
            return "shaped TPDF";
    }
    return "none";
}

juce::String describeDitherChoice (const DitherChoice& choice)
{
    return juce::String (describeDither (choice) + (choice.note.empty() ? "" : " (" + choice.note + ")"));
}

void OutputDither::prepare (const Setup& setup) noexcept
{
    mode = setup.mode;
    steps = std::ldexp (1.0, std::clamp (setup.bits, 8, 24) - 1);
    shaping = mode == DitherMode::shaped ? shapingFor (setup.sampleRate) : nullptr;
    reset();
}

void OutputDither::reset() noexcept
{
    for (size_t c = 0; c < channelStates.size(); ++c)
    {
        channelStates[c] = ChannelState{};
        channelStates[c].random = seedBase ^ (0x9e3779b97f4a7c15ull * (c + 1));
    }
}

double OutputDither::nextUniform (ChannelState& state) noexcept
{
    // xorshift64*: 64 bits of state, of which the top 53 bits of the scrambled output make a double in [0, 1).
    auto x = state.random;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state.random = x;
    return (double) ((x * 0x2545f4914f6cdd1dull) >> 11) * 0x1.0p-53;
}

float OutputDither::quantize (float sample, ChannelState& state) noexcept
{
    const auto remember = [&state] (double error)
    {
        state.newest = (state.newest == 0 ? shapingOrder : state.newest) - 1;
        state.errors[(size_t) state.newest] = error;
        state.errors[(size_t) (state.newest + shapingOrder)] = error;
    };

    if (sample == 0.0f)
    {
        state.onGridRun = true;
        remember (0.0);
        return sample;
    }
    const double value = (double) sample * steps;
    // At or beyond full scale (or NaN) the file clips what it gets; noise there would only move the clipping.
    if (!(std::fabs (value) < steps))
    {
        remember (0.0);
        return sample;
    }
    if (state.onGridRun)
    {
        if (value == std::floor (value))
        {
            remember (0.0);
            return sample;
        }
        state.onGridRun = false;
    }

    double wanted = value;
    if (shaping != nullptr)
    {
        // The newest error is added last: the older ones' sum does not wait for the previous sample's rounding.
        const double* past = state.errors.data() + state.newest;
        double older = 0.0;
        for (int k = shapingOrder - 1; k >= 1; --k)
            older += shaping[k] * past[k];
        wanted = value + older + shaping[0] * past[0];
    }
    // Triangular noise two steps wide: the difference of two uniform values.
    const double noise = nextUniform (state) - nextUniform (state);
    const double step = std::floor (wanted + noise + 0.5);
    remember (step - wanted);
    return (float) (std::clamp (step, -steps, steps - 1.0) / steps);
}

void OutputDither::process (float* const* channels, int numChannels, int numFrames) noexcept
{
    if (mode == DitherMode::none)
        return;
    // Frame by frame, so that the channels' feedback chains, each waiting on its last rounding, overlap.
    const int used = std::min (numChannels, maxChannels);
    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < used; ++c)
            channels[c][i] = quantize (channels[c][i], channelStates[(size_t) c]);
}

} // namespace aurvel::cli
