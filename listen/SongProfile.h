#pragma once

// What LISTEN learns about a song from its six captured seconds.

#include <array>

namespace aurvel
{

constexpr int numAnalysisBands = 5;

struct SongProfile
{
    // LOW, LOW-MID, MID, PRESENCE, AIR after the reference tilt is taken out.
    std::array<double, numAnalysisBands> bandLevelDb{};
    // How far each band stands from where finished songs sit; positive means too much.
    std::array<double, numAnalysisBands> toneDeviationDb{};
    // Side over mid energy above 120 Hz.
    double sideToMidDb = -12.0;
};

} // namespace aurvel
