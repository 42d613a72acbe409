#pragma once

// The presets a command can name: the ten built-in rows, which are also the host programs.

#include <core/FactoryPreset.h>

#include <vector>

namespace aurvel::cli
{

struct PresetEntry
{
    juce::String name;
    juce::String description;
    int program = -1; // the host program number, -1 for a preset that is not one
    bool builtIn = false;
};

std::vector<PresetEntry> listPresets();

// The built-in program with this name, compared without regard to case; throws naming the known presets.
int findBuiltInProgram (const juce::String& name);

} // namespace aurvel::cli
