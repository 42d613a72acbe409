#pragma once

// Where a command's picture goes: "--plot FILE.png" and "--plot-theme NAME", checked before any work, and
// the PNG written beside its target first so that a failed run leaves no partial picture.

#include "CommandLine.h"
#include "OutputSet.h"

#include <Theme.h>

#include <optional>

namespace aurvel::cli
{

struct PlotRequest
{
    juce::File file;
    const Theme* theme = &themes[0];
};

// --plot FILE.png, --plot-theme GOLD|ICE|RED|MINT|VIOLET|LIGHT.
std::vector<OptionSpec> plotOptions();

// Empty without --plot. Refuses a name not ending in .png, what checkOutputFile refuses, a theme that is not
// one of the six, and --plot-theme without --plot. The file is the one to write (a link's regular file).
std::optional<PlotRequest> parsePlotRequest (const CommandLine& commandLine);

// The PNG encoded and written to a file staged in outputs, which puts it in place with the command's other files.
void stagePlot (OutputSet& outputs, const juce::File& target, const juce::Image& image);

} // namespace aurvel::cli
