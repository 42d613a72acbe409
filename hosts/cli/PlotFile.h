#pragma once

// Where a command's picture goes: "--plot FILE.png" and "--plot-theme NAME", checked before any work, and
// the PNG written beside its target first so that a failed run leaves no partial picture.

#include "CommandLine.h"
#include "StagedFile.h"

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

// Empty without --plot. Refuses a name not ending in .png, a folder, a missing folder, a theme that is not
// one of the six, and --plot-theme without --plot.
std::optional<PlotRequest> parsePlotRequest (const CommandLine& commandLine);

// The PNG encoded and written to a temporary file beside the target at construction; commit renames it
// over the target, and a StagedPlot dropped before that leaves nothing behind.
class StagedPlot
{
public:
    StagedPlot (const juce::File& target, const juce::Image& image);

    void commit();

private:
    juce::File target;
    StagedFile staged;
};

} // namespace aurvel::cli
