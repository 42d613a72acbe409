// aurvel-cli presets: the presets that --preset can name.

#include "CommandLine.h"
#include "Commands.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "Presets.h"

#include <iostream>

namespace aurvel::cli
{

// Reads the list once and prints it either as a single JSON object or as a table with aligned
// columns. JSON gets the names as they are, and the table gets their printable form.
int runPresets (const Arguments& arguments)
{
    const CommandLine commandLine (arguments, {{"json", false}});
    commandLine.requirePositionals (0, "aurvel-cli presets [--json]");

    const auto presets = listPresets();

    if (commandLine.has ("json"))
    {
        juce::Array<juce::var> list;
        // A user preset carries program -1, which goes out as a null value, so a reader of the
        // JSON cannot take it for a number.
        for (const auto& p : presets)
            list.add (JsonObject()
                          .set ("name", p.name)
                          .set ("program", p.program >= 0 ? juce::var (p.program) : juce::var())
                          .set ("builtIn", p.builtIn)
                          .set ("description", p.description)
                          .toVar());
        printJson (JsonObject().set ("command", "presets").set ("presets", list).toVar());
        return 0;
    }

    // A user preset's name is a file's name, which may hold anything a terminal would act on.
    int width = 0;
    // Measured on the same printable form that is printed below; the raw name may differ in length
    // and would shift the last column.
    for (const auto& p : presets)
        width = std::max (width, printableName (p.name).length());

    std::cout << "Aurvel presets (use --preset NAME or --program N)\n";
    for (const auto& p : presets)
    {
        // Program 3 becomes " 3", and a user preset gets two blanks, so the names start in the
        // same column.
        const juce::String number = p.program >= 0 ? juce::String (p.program).paddedLeft (' ', 2) : juce::String ("  ");
        std::cout << "  " << number << "  " << printableName (p.name).paddedRight (' ', width) << "  "
                  << (p.builtIn ? p.description : juce::String ("(user preset)")) << "\n";
    }
    std::cout << std::flush;
    return 0;
}

} // namespace aurvel::cli
