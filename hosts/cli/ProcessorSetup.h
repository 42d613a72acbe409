#pragma once

// The options that choose what the processor runs with, shared by every command that
// drives it: a saved state, a preset (built-in, host program or the user's), raw parameter
// values, and the HEAR choice. They apply in that order, each on top of the one before.

#include "CommandLine.h"
#include "ParameterSettings.h"

#include <optional>

namespace aurvel::cli
{

struct ProcessorSetup
{
    std::optional<juce::MemoryBlock> state; // --state FILE: the bytes a host stores
    std::optional<int> program;             // --preset NAME (built-in) or --program N
    std::optional<juce::String> userPreset; // --user-preset NAME, or --preset naming a user preset
    std::vector<ParameterAssignment> assignments;
    std::vector<AppliedAssignment> storedValueNotes; // what the state or preset file holds out of range
    int hearMode = Processed;
};

// --state, --preset, --program, --user-preset, --set (repeatable), --hear.
std::vector<OptionSpec> processorSetupOptions();

// Reads and checks the options before any audio is read, so a typing error costs nothing.
ProcessorSetup parseProcessorSetup (const CommandLine& commandLine);

// Applies the setup; returns the stored-value notes, then what each --set value became.
std::vector<AppliedAssignment> applyProcessorSetup (AurvelProcessor& processor, const ProcessorSetup& setup);

// "AURVEL", "BEFORE", "SAME LOUD": the HEAR pills' own words.
juce::String hearModeName (int hearMode);

} // namespace aurvel::cli
