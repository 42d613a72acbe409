#pragma once

// The last step before a 16- or 24-bit file: each sample is put on the file's integer grid with TPDF dither,
// optionally noise-shaped, so that quiet passages turn into a steady noise floor instead of distortion that
// follows the music. Samples are left on the grid as floats, k / 2^(bits-1), for the output to write as the integer k.

#include "AudioFileIO.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace aurvel::cli
{

enum class DitherMode
{
    none,
    tpdf,
    shaped
};

// "none", "tpdf" or "shaped"; anything else is a usage error naming the three.
DitherMode parseDitherMode (const std::string& text);
const char* ditherModeName (DitherMode mode);

// What a render applies: the mode asked for (or the default of the word length) and, where the noise shaping is
// not designed for the rate, TPDF instead with a note that says so. Float outputs never dither.
struct DitherChoice
{
    DitherMode requested = DitherMode::none;
    DitherMode applied = DitherMode::none;
    std::string note; // empty unless the mode applied differs from the one requested
};

// Without a request, TPDF at 16 bits and none at 24.
DitherChoice chooseDither (std::optional<DitherMode> requested, SampleFormat format, double sampleRate);

// The --dither option's value, when given.
std::optional<DitherMode> parseDitherOption (const std::optional<std::string>& value);

// "TPDF", "shaped TPDF" or "none", as the report names what was applied, and the note after it in brackets.
std::string describeDither (const DitherChoice& choice);
juce::String describeDitherChoice (const DitherChoice& choice);

class OutputDither
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int shapingOrder = 9;

    struct Setup
    {
        DitherMode mode = DitherMode::none;
        int bits = 16;
        double sampleRate = 48000.0;
    };

    // A mode the rate has no shaping for must be resolved by chooseDither first; shaped falls back to TPDF here too.
    void prepare (const Setup& setup) noexcept;
    void reset() noexcept;

    // In place, channel by channel, continuing from the previous call. Exact zeros stay zero; a run of samples that
    // already lie on the grid, at the start or after an exact zero, is kept as it is (a file of this word length
    // through a chain that leaves it alone comes out the same); samples at or beyond full scale are left for the
    // file to clip.
    void process (float* const* channels, int numChannels, int numFrames) noexcept;

private:
    struct ChannelState
    {
        // The last errors, in steps of the grid, each stored twice so that the newest first lie together from newest.
        std::array<double, 2 * shapingOrder> errors{};
        int newest = 0;
        std::uint64_t random = 0;
        bool onGridRun = true;
    };

    double nextUniform (ChannelState& state) noexcept;
    float quantize (float sample, ChannelState& state) noexcept;

    DitherMode mode = DitherMode::none;
    double steps = 32768.0; // grid steps per unit of full scale
    const double* shaping = nullptr;
    std::array<ChannelState, maxChannels> channelStates{};
};

} // namespace aurvel::cli
