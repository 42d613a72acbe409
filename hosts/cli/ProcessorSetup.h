#pragma once

// The options that choose what the processor runs with, shared by every command that
// drives it: a built-in preset or program, raw parameter values, and the HEAR choice.

#include "CommandLine.h"
#include "ParameterSettings.h"

#include <optional>

namespace aurvel::cli
{

struct ProcessorSetup
{
    std::optional<int> program; // from --preset NAME or --program N
    std::vector<ParameterAssignment> assignments;
    int hearMode = Processed;
};

// --preset, --program, --set (repeatable), --hear.
std::vector<OptionSpec> processorSetupOptions();

// Reads and checks the options before any audio is read, so a typing error costs nothing.
ProcessorSetup parseProcessorSetup (const CommandLine& commandLine);

// The preset first, then the values on top of it, then HEAR. Returns what each value became.
std::vector<AppliedAssignment> applyProcessorSetup (AurvelProcessor& processor, const ProcessorSetup& setup);

// "AURVEL", "BEFORE", "SAME LOUD": the HEAR pills' own words.
juce::String hearModeName (int hearMode);

} // namespace aurvel::cli
