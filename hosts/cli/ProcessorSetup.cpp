#include "ProcessorSetup.h"

#include "CliError.h"
#include "Presets.h"

namespace aurvel::cli
{

std::vector<OptionSpec> processorSetupOptions()
{
    return { { "preset" }, { "program" }, { "set", true, true }, { "hear" } };
}

ProcessorSetup parseProcessorSetup (const CommandLine& commandLine)
{
    ProcessorSetup setup;

    if (commandLine.has ("preset") && commandLine.has ("program"))
        throw usageError ("give --preset or --program, not both");
    if (const auto name = commandLine.getValue ("preset"))
        setup.program = findBuiltInProgram (juce::String (*name));
    if (const auto number = commandLine.getValue ("program"))
        setup.program = parseInteger (*number, "--program", 0, (int) getFactoryPresets().size() - 1);

    for (const auto& text : commandLine.getValues ("set"))
        setup.assignments.push_back (parseAssignment (text));

    if (const auto hear = commandLine.getValue ("hear"))
    {
        if (*hear == "aurvel")
            setup.hearMode = Processed;
        else if (*hear == "before")
            setup.hearMode = Before;
        else if (*hear == "same-loud")
            setup.hearMode = SameLoud;
        else
            throw usageError ("--hear must be aurvel, before or same-loud, not \"" + *hear + "\"");
    }
    return setup;
}

std::vector<AppliedAssignment> applyProcessorSetup (AurvelProcessor& processor, const ProcessorSetup& setup)
{
    if (setup.program)
        processor.applyProgram (*setup.program);
    auto applied = applyAssignments (processor, setup.assignments);
    processor.hearMode.store (setup.hearMode);
    return applied;
}

juce::String hearModeName (int hearMode)
{
    switch (hearMode)
    {
        case Before:
            return "BEFORE";
        case SameLoud:
            return "SAME LOUD";
        default:
            return "AURVEL";
    }
}

} // namespace aurvel::cli
