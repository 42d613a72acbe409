#pragma once

// The presets a command can name: the ten built-in rows, which are also the host programs,
// and the user's preset files.

#include <FactoryPreset.h>

#include <vector>

namespace aurvel::cli
{

struct PresetEntry
{
    juce::String name;
    juce::String description;
    int program = -1; // the host program number; -1 for a user preset
    bool builtIn = false;
};

// The built-in presets in program order, then the user's in their folder's order.
std::vector<PresetEntry> listPresets();

// A built-in preset by name, or else a user preset, compared without regard to case;
// throws naming the known presets.
PresetEntry findPreset (const juce::String& name);

// A user preset's name as it is stored, compared without regard to case; throws when there is none.
juce::String findUserPreset (const juce::String& name);

} // namespace aurvel::cli
