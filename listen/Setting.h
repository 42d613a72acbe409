#pragma once

// A complete setting of the seventeen parameters by index: a Preset (built-in, a user preset being
// loaded, or the current settings taken as one) and a Pick, LISTEN's setting for a song with the
// loudness it lands the song at. They sit here because LISTEN, the lowest layer that builds one,
// must not reach up into the processor for them.

#include <ParameterTable.h>

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace aurvel
{

struct Preset
{
    juce::String name;
    juce::String description;
    std::array<float, numParameters> values{}; // raw values in parameter-index order
};

struct Pick : Preset
{
    double landedLufs = 0.0;
    // Set when PUSH is at its floor and the song still lands louder than landedLufs: where it really lands.
    std::optional<double> alreadyLouderLufs;
};

} // namespace aurvel
