#pragma once

// A complete setting of the seventeen parameters by index, the shape that built-in presets, user
// presets being loaded and picks share; it sits here because LISTEN, the lowest layer that builds
// one, must not reach up into the processor for it.

#include <juce_core/juce_core.h>

#include <array>

namespace aurvel
{

enum ParameterIndex
{
    pPush = 0,
    pLow,
    pLowMid,
    pMid,
    pPresence,
    pAir,
    pPunch,
    pGlue,
    pWidthLow,
    pWidthLowMid,
    pWidthHighMid,
    pWidthHigh,
    pCeiling,
    pDrive,
    pLimit,
    pMix,
    pTarget,
    numParameters
};

// Editor tabs, as the bits of TabLocks.
enum Tab
{
    tabEq = 0,
    tabPunch,
    tabGlue,
    tabWidth,
    tabLimit,
    numTabs
};

struct FactoryPreset
{
    juce::String name;
    juce::String description;
    std::array<float, numParameters> values{};
    double landedLufs = 0.0;
};

// A pick is a preset whose landedLufs is the loudness it lands the song at.
using Pick = FactoryPreset;

} // namespace aurvel
