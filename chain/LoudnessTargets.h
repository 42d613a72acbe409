#pragma once

// The loudness LISTEN can aim a song at, in the order of the "target" parameter's choices; the
// meter and the plots draw the same three as their reference marks.

#include <array>
#include <cstddef>

namespace aurvel
{

struct LoudnessTarget
{
    double lufs;
    const char* choiceText; // the "target" parameter's text for it
    const char* markLabel;  // the words beside its reference mark
};

inline constexpr std::array<LoudnessTarget, 3> loudnessTargets{{
    {-14.0, "Streaming -14", "SPOTIFY -14"},
    {-11.0, "Loud -11", "LOUD -11"},
    {-8.0, "Rap -8", "RAP -8"},
}};

// The target a raw "target" value picks: truncated to a choice, a negative one meaning the first
// and one past the end the last.
constexpr double targetLufsForChoice (float rawChoice) noexcept
{
    const int last = (int) loudnessTargets.size() - 1;
    const int index = (int) rawChoice;
    return loudnessTargets[(std::size_t) (index < 0 ? 0 : index > last ? last : index)].lufs;
}

// The index of the target at exactly this loudness, or -1.
constexpr int findLoudnessTarget (double lufs) noexcept
{
    for (std::size_t i = 0; i < loudnessTargets.size(); ++i)
        if (loudnessTargets[i].lufs == lufs)
            return (int) i;
    return -1;
}

} // namespace aurvel
