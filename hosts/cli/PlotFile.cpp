/*
 * Turns the plot options into a checked target and theme, then writes the encoded picture in two
 * stages. parsePlotRequest throws on a bad value before a picture exists. The StagedPlot
 * constructor puts the PNG in a staged file, and the target takes it only when commit is called.
 */
#include "PlotFile.h"

#include "AudioFileIO.h"
#include "CliError.h"

namespace aurvel::cli
{
namespace
{
std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

const Theme* findTheme (const std::string& name)
{
    // Case and outer spaces are ignored, so " gold " finds GOLD. The loop takes references, so the
    // returned pointer leads into the themes table and not to a copy that ends with the loop.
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

    if (!request.file.hasFileExtension ("png"))
        throw usageError (quoted (request.file) + ": the plot must end in .png");
    if (request.file.isDirectory())
        throw CliError (quoted (request.file) + " is a folder");
    if (!request.file.getParentDirectory().isDirectory())
        throw CliError (quoted (request.file) + ": the folder " + quoted (request.file.getParentDirectory()) +
                        " does not exist");
    return request;
}

StagedPlot::StagedPlot (const juce::File& file, const juce::Image& image) : target (file), staged (file)
{
    juce::FileOutputStream stream (staged.getFile());
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
        throw CliError (quoted (target) + " cannot be written");
    // The stream buffers its writes, so a full disk may show only at the flush; the status is read
    // after it for that reason. The stream is local and closes before the constructor returns, so
    // the file is closed by the time commit runs.
    stream.flush();
    if (stream.getStatus().failed())
        throw CliError (quoted (target) + " could not be written to the end");
}

void StagedPlot::commit()
{
    staged.commit();
}

} // namespace aurvel::cli
