/*
 * Turns the plot options into a checked request before any work is done, and later encodes the
 * finished picture in memory and stages it in the command's OutputSet, so that it reaches its
 * target only when the caller commits that set.
 */
#include "PlotFile.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"

namespace aurvel::cli
{
namespace
{
// Ignores case and blanks around the typed name, so " ice " finds ICE. The result points into the
// shared themes table and is never null, as a name without a match throws.
const Theme* findTheme (const std::string& name)
{
    for (const auto& theme : themes)
        if (juce::String (theme.name).equalsIgnoreCase (juce::String (name).trim()))
            return &theme;
    throw usageError ("--plot-theme takes GOLD, ICE, RED, MINT, VIOLET or LIGHT, not \"" + name + "\"");
}
} // namespace

std::vector<OptionSpec> plotOptions()
{
    return {{"plot"}, {"plot-theme"}};
}

std::optional<PlotRequest> parsePlotRequest (const CommandLine& commandLine)
{
    const auto path = commandLine.getValue ("plot");
    if (!path)
    {
        if (commandLine.has ("plot-theme"))
            throw usageError ("--plot-theme goes with --plot FILE.png");
        return std::nullopt;
    }

    PlotRequest request;
    request.file = fileFromArgument (*path);
    if (const auto theme = commandLine.getValue ("plot-theme"))
        request.theme = findTheme (*theme);

    // The extension is compared without regard to case, so .PNG passes too.
    if (!request.file.hasFileExtension ("png"))
        throw usageError (quotedPath (request.file) + ": the plot must end in .png");
    request.file = checkOutputFile (request.file, "--plot");
    return request;
}

void stagePlot (OutputSet& outputs, const juce::File& target, const juce::Image& image)
{
    // Encoded in memory, so that the file is written under its exact name by the staged file.
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    // A failed encoding throws before anything is staged for this target.
    if (!png.writeImageToStream (image, encoded))
        throw CliError (quotedPath (target) + " cannot be written: the picture could not be encoded");
    outputs.stage (target).writeWhole (encoded.getData(), encoded.getDataSize());
}

} // namespace aurvel::cli
