// aurvel-cli save-preset NAME: saves settings as a user preset file, the one every Aurvel lists.

#include "CliError.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "OutputSet.h"
#include "ParameterSettings.h"
#include "Platform.h"
#include "ProcessorSetup.h"
#include "Report.h"
#include "SystemErrors.h"

#include <UserPresets.h>

#include <cerrno>

namespace aurvel::cli
{

// Builds a processor from the options and writes its settings as a preset. The arguments and the
// name are checked before the preset folder is made, so a mistyped command leaves nothing behind.
int runSavePreset (const Arguments& arguments)
{
    auto options = processorSetupOptions();
    options.push_back ({"json", false});
    const CommandLine commandLine (arguments, options);
    commandLine.requirePositionals (
        1, "aurvel-cli save-preset NAME [--state FILE] [--preset NAME | --program N | --user-preset NAME] "
           "[--set ID=VALUE]... [--json]");

    const juce::String typed (commandLine.getPositionals()[0]);
    // The preset's file name is made from the text, which bytes that are not UTF-8 would not survive.
    if (carriesBytes (typed))
        throw usageError ("\"" + printableName (typed).toStdString() +
                          "\" holds bytes that are not UTF-8 text; a preset name must be text");
    // The cleaned name can differ from the typed one. It names the file and appears in the output,
    // while the error below quotes what was typed.
    const juce::String name = makeUserPresetName (typed);
    if (name.isEmpty())
        throw usageError ("\"" + typed.toStdString() +
                          "\" leaves no name once spaces and signs a file name cannot "
                          "hold are taken out");
    const ProcessorSetup setup = parseProcessorSetup (commandLine);

    AurvelProcessor processor;
    const auto applied = applyProcessorSetup (processor, setup);
    // Written as every other output is, so a full disk or a device in the preset's place costs no earlier file.
    const juce::File typedFile = getUserPresetFile (name);
    // The folder has to exist first, because the staged file is created beside its target.
    if (const auto made = getUserPresetFolder().createDirectory(); made.failed())
        throw CliError ("could not make the preset folder " + quotedPath (getUserPresetFolder()) + ": " +
                        made.getErrorMessage().toStdString());
    const juce::File file = checkOutputFile (typedFile, "the preset");
    // The text is made before anything is staged, so an empty one ends the command with an earlier
    // preset untouched.
    const auto text = makeUserPresetText (processor);
    if (text.isEmpty())
        throw CliError ("could not write " + quotedPath (file));
    OutputSet outputs;
    // The length is in bytes, not characters: a name with "é" in it takes two bytes for that
    // letter.
    outputs.stage (file).writeWhole (text.toRawUTF8(), text.getNumBytesAsUTF8());
    outputs.commit();
    // Reached only after the commit, since a failed write throws before it.
    processor.setCurrentPresetName (name);

    if (commandLine.has ("json"))
    {
        // This branch returns before the report is built, so the adjustment notes appear in the
        // text form only.
        JsonObject settings;
        const auto values = currentRawValues (processor);
        // The ids and the raw values share one index, so both must keep the same parameter order.
        for (int i = 0; i < numParameters; ++i)
            settings.set (parameterIds[(size_t) i], jsonNumber (values[(size_t) i], 4));
        printJson (JsonObject()
                       .set ("command", "save-preset")
                       .set ("name", name)
                       .set ("file", shownPath (file))
                       .set ("settings", settings.toVar())
                       .toVar());
        return 0;
    }

    Report report ("Aurvel save-preset");
    report.add ("name", name);
    report.add ("file", shownPath (file));
    juce::StringArray parts;
    for (int i = 0; i < numParameters; ++i)
        parts.add (juce::String (parameterIds[(size_t) i]) + " " + describeCurrentValue (processor, i));
    report.add ("settings", parts.joinIntoString (", "));
    // A setting that was taken as given has an empty adjustment and gets no note.
    for (const auto& a : applied)
        if (a.adjustment.isNotEmpty())
            report.add ("note", a.adjustment);
    report.print();
    return 0;
}

} // namespace aurvel::cli
