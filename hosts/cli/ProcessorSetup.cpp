/*
 * Works in two steps: parseProcessorSetup turns the options into a ProcessorSetup without touching
 * a processor, and applyProcessorSetup later plays that setup onto one. Parsing reads the state
 * and preset files, so that an error in them or in an option throws before a render begins. Values
 * found out of range in those files are collected as notes during parsing and lead the list that
 * applying returns.
 */
#include "ProcessorSetup.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "Presets.h"
#include "SavedState.h"
#include "StoredValues.h"

#include <UntrustedXml.h>
#include <UserPresets.h>

namespace aurvel::cli
{

std::vector<OptionSpec> processorSetupOptions()
{
    return {{"state"}, {"preset"}, {"program"}, {"user-preset"}, {"set", true, true}, {"hear"}};
}

ProcessorSetup parseProcessorSetup (const CommandLine& commandLine)
{
    ProcessorSetup setup;

    // Each option counts as 0 or 1, so --preset with --program gives 2 and is refused. --state is
    // left out of the count because a preset may be laid over it.
    const int presetChoices =
        (int) commandLine.has ("preset") + (int) commandLine.has ("program") + (int) commandLine.has ("user-preset");
    if (presetChoices > 1)
        throw usageError ("give one of --preset, --program and --user-preset");

    auto noteStoredValues = [&setup] (const juce::XmlElement& root, const juce::File& file)
    {
        const auto notes = checkStoredValues (root, printableName (file.getFileName()));
        setup.storedValueNotes.insert (setup.storedValueNotes.end(), notes.begin(), notes.end());
    };

    if (const auto file = commandLine.getValue ("state"))
    {
        const auto stateFile = fileFromArgument (*file);
        setup.state = readSavedState (stateFile);
        // The XML is read here only to collect notes. A block that yields none adds no notes, and
        // its bytes are still handed to the processor later.
        if (const auto xml = readXmlFromStateBlock (setup.state->getData(), (int) setup.state->getSize()))
            noteStoredValues (*xml, stateFile);
    }

    if (const auto name = commandLine.getValue ("preset"))
    {
        // --preset ends up as either a program or a user preset. As the three options exclude each
        // other, at most one of setup.program and setup.userPreset is set.
        const auto found = findPreset (juce::String (*name));
        if (found.builtIn)
            setup.program = found.program;
        else
            setup.userPreset = found.name;
    }
    if (const auto number = commandLine.getValue ("program"))
        setup.program = parseInteger (*number, "--program", 0, (int) getFactoryPresets().size() - 1);
    if (const auto name = commandLine.getValue ("user-preset"))
        setup.userPreset = findUserPreset (juce::String (*name));
    // Covers both ways to a user preset, --user-preset and a --preset that resolved to one.
    if (setup.userPreset)
    {
        // The processor would load a broken file as nothing at all; the command refuses it instead.
        const auto file = getUserPresetFolder().getChildFile (*setup.userPreset + ".aurvel");
        noteStoredValues (*readUserPresetFile (file), file);
    }

    for (const auto& text : commandLine.getValues ("set"))
        setup.assignments.push_back (parseAssignment (text));

    if (const auto hear = commandLine.getValue ("hear"))
    {
        // Compared exactly, unlike preset names, so "Before" is refused.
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

// The order decides which value wins: the preset is loaded over the state, and each --set value
// goes over both. Moving the assignments up would let a preset overwrite them.
std::vector<AppliedAssignment> applyProcessorSetup (AurvelProcessor& processor, const ProcessorSetup& setup)
{
    if (setup.state)
        processor.setStateInformation (setup.state->getData(), (int) setup.state->getSize());
    if (setup.program)
        processor.applyProgram (*setup.program);
    if (setup.userPreset)
        loadUserPreset (processor, *setup.userPreset);
    auto applied = setup.storedValueNotes;
    const auto assigned = applyAssignments (processor, setup.assignments);
    applied.insert (applied.end(), assigned.begin(), assigned.end());
    // A state load sets HEAR back to the processed sound, so HEAR goes last.
    processor.setHearMode (setup.hearMode);
    return applied;
}

// Processed falls under the default, as does any value outside the enumeration.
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
