// --plot: the render's and LISTEN's pictures are whole PNGs of the stated size, in the chosen theme, with
// the traces and bars where the figures put them.

#include "CliTestSupport.h"

#include <ListenPlot.h>
#include <ListenSession.h>
#include <RenderPlot.h>

#include <DemoMix.h>
#include <PickBuilder.h>

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel::cli::test
{
namespace
{
// Runs the render and listen commands with --plot and checks the PNG by reading single pixels. The
// two drawing tests take their pixel positions from the plot's own layout and axis types and their
// figures from the command's JSON, so picture and report are held against each other. The helpers
// load the file, compare one pixel exactly and turn the rows of a line back into a loudness. Exit
// code and image size are asserted first, because no pixel lookup means anything without them.
juce::Image loadPng (const juce::File& file)
{
    juce::FileInputStream stream (file);
    EXPECT_TRUE (stream.openedOk()) << path (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.canUnderstand (stream)) << path (file) << " is not a PNG";
    // canUnderstand reads the signature bytes and so moves the stream on; without this rewind the
    // decoder would start past the header.
    stream.setPosition (0);
    return png.decodeImage (stream);
}

// The match is exact, so it suits points well inside a filled shape: an antialiased edge blends
// two colours and fails.
bool isColour (const juce::Image& image, float x, float y, juce::Colour colour)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)).getARGB() == colour.getARGB();
}

// Rows of the area where the column has exactly this colour: a line's fully covered pixels.
std::vector<int> rowsOfColour (const juce::Image& image, int x, juce::Rectangle<float> area, juce::Colour colour)
{
    std::vector<int> rows;
    // Rows are pushed from top to bottom, so front() and back() are the upper and lower edge of a
    // line.
    for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
        if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
            rows.push_back (y);
    return rows;
}

// Inverts the panel's linear scale. Rows grow downwards, so the height is measured from the
// bottom: a y halfway up gives the mean of lowestLufs and highestLufs.
double loudnessAtRow (const RenderPlotLayout& layout, double y)
{
    const auto area = layout.loudness;
    return RenderPlotLayout::lowestLufs +
           (area.getBottom() - y) / area.getHeight() * (RenderPlotLayout::highestLufs - RenderPlotLayout::lowestLufs);
}

struct RenderPlotCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* themeArgument; // empty: the default
    int themeIndex;
};

class RenderPlot : public ::testing::TestWithParam<RenderPlotCase>
{
};

// A steady signal: once the 3 s window is full, the short-term lines must sit at the integrated loudness the
// report gives, the output's above the input's.
TEST_P (RenderPlot, DrawsTheLoudnessWhereTheReportPutsIt)
{
    const auto& c = GetParam();
    const auto& theme = themes[(size_t) c.themeIndex];
    // Five seconds leave room for the probes at 3.3, 4.0 and 4.7 s after the 3 s window has
    // filled.
    constexpr double rate = 48000.0, seconds = 5.0;

    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    const auto plot = scratch.file ("render.png");
    auto input = makeTestSignal (2, (int) (seconds * rate), rate);
    input.applyGain (0.1f);
    writeWav (in, input, rate);

    std::vector<std::string> arguments{"render", path (in), path (out), "--plot", path (plot), "--json"};
    // An empty argument leaves the option out altogether, so that case tests the default and not
    // an empty theme name.
    if (*c.themeArgument != '\0')
        arguments.insert (arguments.end(), {"--plot-theme", c.themeArgument});
    const auto result = runCli (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    EXPECT_EQ (json["plot"].toString(), plot.getFullPathName());
    EXPECT_EQ (scratch.listFiles(), juce::StringArray ({"in.wav", "out.wav", "render.png"}));

    const auto image = loadPng (plot);
    ASSERT_EQ (image.getWidth(), RenderPlotLayout::width);
    ASSERT_EQ (image.getHeight(), RenderPlotLayout::height);
    EXPECT_TRUE (isColour (image, 4, 4, theme.background));
    EXPECT_TRUE (isColour (image, 30, 300, theme.panel)) << "inside the loudness panel, left of its scale";

    const RenderPlotLayout layout;
    const TimeAxis time{seconds, layout.loudness.getX(), layout.loudness.getRight()};
    const double inputLufs = json["inputLufs"], outputLufs = json["outputLufs"];
    // Lines closer than this could cover each other, and the 1 LU tolerances below could no longer
    // tell them apart.
    ASSERT_GT (outputLufs, inputLufs + 3.0);
    ASSERT_GT (inputLufs, RenderPlotLayout::lowestLufs);

    for (const double at : {3.3, 4.0, 4.7})
    {
        const int x = (int) time.toX (at);
        SCOPED_TRACE ("at " + std::to_string (at) + " s");
        const auto output = rowsOfColour (image, x, layout.loudness, theme.accent);
        ASSERT_FALSE (output.empty()) << "no output line";
        // back() + 1 is the bottom edge of the last row, so the mean is the line's centre: rows
        // 200 to 202 give 201.5.
        EXPECT_NEAR (loudnessAtRow (layout, 0.5 * (output.front() + output.back() + 1)), outputLufs, 1.0);

        const auto inputRows = rowsOfColour (image, x, layout.loudness, theme.textDim);
        ASSERT_FALSE (inputRows.empty()) << "no input line";
        EXPECT_NEAR (loudnessAtRow (layout, 0.5 * (inputRows.front() + inputRows.back() + 1)), inputLufs, 1.0);
    }
}

const RenderPlotCase renderPlotCases[] = {
    {"defaultGold", "", 0},
    {"light", "light", 5},
    {"iceInAnyCase", "Ice", 1},
};

INSTANTIATE_TEST_SUITE_P (Themes, RenderPlot, ::testing::ValuesIn (renderPlotCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The tone bars must show the profile the build itself analysed (its BALANCED pick is half of the way back
// from it), and each pick's PUSH bar and landing point must stand at the pick's own figures.
TEST (ListenPlot, DrawsTheBuildsProfileAndPicks)
{
    constexpr double rate = 44100.0;
    const auto& theme = themes[3];

    ScratchFolder scratch;
    const auto in = scratch.file ("song.wav");
    const auto plot = scratch.file ("listen.png");
    writeWav (in, synthesizeDemoMix (rate, 8.0), rate);

    const auto result =
        runCli ({"listen", path (in), "--at", "1", "--plot", path (plot), "--plot-theme", "MINT", "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    EXPECT_EQ (json["plot"].toString(), plot.getFullPathName());

    const auto song = readAudio (in);
    // 44100 samples are one second at this rate, the counterpart of the 1 given to --at. The two
    // have to change together, or this profile would describe another stretch than the build's.
    const auto profile = analyseHeardSong (song.samples, (int) rate, rate);
    const auto offsets = toneOffsetsDb (profile);
    const auto& balanced = json["picks"][0];
    ASSERT_EQ (balanced["name"].toString(), "BALANCED");
    // In the order of the analysis bands, since eqIds[b] is compared with offsets[b].
    const char* eqIds[] = {"low", "lowmid", "mid", "presence", "air"};
    for (int b = 0; b < numAnalysisBands; ++b)
        EXPECT_NEAR ((double) balanced["values"][eqIds[b]], juce::jlimit (-6.0f, 6.0f, offsets[(size_t) b]), 1e-3)
            << eqIds[b];

    const auto image = loadPng (plot);
    ASSERT_EQ (image.getWidth(), ListenPlotLayout::width);
    ASSERT_EQ (image.getHeight(), ListenPlotLayout::height);
    EXPECT_TRUE (isColour (image, 4, 4, theme.background));

    const ListenPlotLayout layout;
    const auto tone = layout.toneAxis();
    const float zero = tone.toY (0.0);
    int barsChecked = 0;
    for (int b = 0; b < numAnalysisBands; ++b)
    {
        const double deviation = profile.toneDeviationDb[(size_t) b];
        // So short a bar leaves no clear point between the zero line and its end.
        if (std::abs (deviation) < 0.5)
            continue;
        const float x = layout.toneColumnCentre (b);
        // Halfway between the zero line and the bar's end is inside the bar whichever way it
        // points.
        const float inside = 0.5f * (zero + tone.toY (deviation));
        // y grows downwards, so a positive deviation's bar rises from zero and its empty side is
        // 12 pixels below.
        const float across = zero + (deviation > 0.0 ? 12.0f : -12.0f);
        EXPECT_TRUE (isColour (image, x, inside, theme.accent)) << "band " << b << " has no bar towards " << deviation;
        EXPECT_FALSE (isColour (image, x, across, theme.accent)) << "band " << b << " has a bar on the wrong side";
        ++barsChecked;
    }
    // Without this, a nearly flat profile would skip the bands and pass with nothing checked.
    EXPECT_GE (barsChecked, 2);

    const auto pushAxis = layout.pushAxis();
    const auto landedAxis = layout.landedAxis();
    const auto barColour = theme.panel.overlaidWith (theme.text.withAlpha (0.85f));
    const auto* picks = json["picks"].getArray();
    ASSERT_NE (picks, nullptr);
    ASSERT_EQ (picks->size(), ListenPlotLayout::numPicks);
    for (int i = 0; i < ListenPlotLayout::numPicks; ++i)
    {
        const double push = picks->getReference (i)["push"];
        const double landed = picks->getReference (i)["landedLufs"];
        const float x = layout.pickColumnCentre (i);
        SCOPED_TRACE ("pick " + std::to_string (i + 1));

        // Three pixels below the bar's top is inside it. Blending rounds each channel, hence a
        // tolerance of 2 and not an exact match.
        const auto inBar = image.getPixelAt ((int) x, (int) (pushAxis.toY (push) + 3.0f));
        EXPECT_NEAR (inBar.getRed(), barColour.getRed(), 2);
        EXPECT_NEAR (inBar.getGreen(), barColour.getGreen(), 2);
        // The point above the bar is probed only when the bar ends clear of the top of the range.
        if (push < 190.0)
            EXPECT_NE (image.getPixelAt ((int) x, (int) (pushAxis.toY (push) - 3.0f)).getARGB(), inBar.getARGB());
        EXPECT_TRUE (isColour (image, x, landedAxis.toY (landed), theme.accent)) << "no landing point";
    }
}

// A build that never starts has nothing to draw: the command fails and leaves no picture.
TEST (ListenPlot, TooQuietLeavesNoPicture)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("silence.wav");
    juce::AudioBuffer<float> silence (2, 44100 * 7);
    // A new AudioBuffer's samples are undefined, so this call is what makes the file silent.
    silence.clear();
    writeWav (in, silence, 44100.0);

    const auto result = runCli ({"listen", path (in), "--plot", path (scratch.file ("listen.png"))});
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.err.find ("TOO QUIET"), std::string::npos) << result.err;
    // The whole folder is compared, so a half-written picture would fail here too.
    EXPECT_EQ (scratch.listFiles(), juce::StringArray ({"silence.wav"}));
}

} // namespace
} // namespace aurvel::cli::test
