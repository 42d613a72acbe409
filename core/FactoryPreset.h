#pragma once

// A complete setting: built-in presets, user presets being loaded and picks share this shape.

#include "Parameters.h"

#include <array>
#include <vector>

namespace aurvel
{

struct FactoryPreset
{
    juce::String name;
    juce::String description;
    std::array<float, numParameters> values {};
    double landedLufs = 0.0;

    // Every value at its parameter default.
    static FactoryPreset withDefaults (const juce::String& name, const juce::String& description, float push);
};

// A pick is a preset whose landedLufs is the loudness it lands the song at.
using Pick = FactoryPreset;

// The ten built-in rows, in host-program order; built once, safe against concurrent first use.
const std::vector<FactoryPreset>& getFactoryPresets();

} // namespace aurvel
