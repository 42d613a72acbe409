#pragma once

// The ten fixed characters a song's picks are built in, in pick order.

#include <array>

namespace aurvel
{

struct PickStyle
{
    const char* name;
    const char* description;
    float eqOffsetDb[5];   // added to the song's tone offsets: LOW, LOW-MID, MID, PRESENCE, AIR
    float punch;           // percent
    int glueMode;          // 0 Off, 1 Light, 2 Dynamic, 3 Tight
    float widthOffset[3];  // added to the song's width base: LOW-MID, HIGH-MID, HIGH (percent)
    float drive;           // percent
    double targetOffsetDb; // added to the user's target loudness
};

constexpr int numPickStyles = 10;

extern const std::array<PickStyle, numPickStyles> pickStyles;

} // namespace aurvel
