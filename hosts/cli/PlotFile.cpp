#include "PlotFile.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"

namespace aurvel::cli
{
namespace
{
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

    if (!request.file.hasFileExtension ("png"))
        throw usageError (quotedPath (request.file) + ": the plot must end in .png");
    if (platform::kindOf (request.file) == platform::FileKind::folder)
        throw CliError (quotedPath (request.file) + " is a folder");
    if (platform::kindOf (request.file.getParentDirectory()) != platform::FileKind::folder)
        throw CliError (quotedPath (request.file) + ": the folder " + quotedPath (request.file.getParentDirectory()) +
                        " does not exist");
    return request;
}

StagedPlot::StagedPlot (const juce::File& file, const juce::Image& image) : target (file), staged (file)
{
    // Encoded in memory, so that the file is written under its exact name by the staged file.
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream (image, encoded))
        throw CliError (quotedPath (target) + " cannot be written: the picture could not be encoded");
    staged.writeWhole (encoded.getData(), encoded.getDataSize());
}

void StagedPlot::commit()
{
    staged.commit();
}

} // namespace aurvel::cli
