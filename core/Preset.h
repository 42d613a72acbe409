#pragma once

// A complete setting with a name: a built-in preset, a user preset being loaded, or the current
// settings taken as one.

#include "Parameters.h"

#include <array>

namespace aurvel
{

struct Preset
{
    juce::String name;
    juce::String description;
    std::array<float, numParameters> values{}; // raw values in parameter-index order

    // Every value at its parameter default.
    static Preset withDefaults (const juce::String& name, const juce::String& description, float push);
};

} // namespace aurvel
