// listen --album: the loudest song at the target, the others as far below it as their mixes were, and the
// loudness range the album table reports.

#include "CliTestSupport.h"

#include <AlbumPlot.h>
#include <DemoMix.h>
#include <LevelMeasurement.h>
#include <ListenAlbum.h>
#include <LoudnessRange.h>
#include <WholeSongFit.h>

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 44100.0;
// 100 ms at 44100 Hz, the step length that stepsAt assumes.
constexpr int stepSamples = 4410;

// Steps of 100 ms at the given loudness each, as a LoudnessMeter sums them.
std::vector<double> stepsAt (const std::vector<std::pair<double, int>>& stretches)
{
    std::vector<double> steps;
    // This inverts the loudness formula, LUFS = -0.691 + 10 log10 (mean square), then multiplies
    // by the step length because a step holds a sum and not a mean. At -20 LUFS the mean square is
    // about 0.01172, so each step holds about 51.7.
    for (const auto& [lufs, count] : stretches)
        for (int i = 0; i < count; ++i)
            steps.push_back (std::pow (10.0, (lufs + 0.691) / 10.0) * stepSamples);
    return steps;
}

// The gain is a linear factor, not decibels: 1.26 is about +2 dB, 0.63 about -4 dB and 0.316 about
// -10 dB. Every song comes from the same generator, so gain and length are what set two of them
// apart.
juce::AudioBuffer<float> songAt (double seconds, float gain)
{
    auto song = synthesizeDemoMix (rate, seconds);
    song.applyGain (gain);
    return song;
}

// Matches on the end of the path, so a test can ask for a bare file name. The pointer leads into
// the array that `json` holds, so `json` must outlive it; callers check for null before they use
// it.
const juce::var* songNamed (const juce::var& json, const juce::String& name)
{
    for (const auto& song : *json["songs"].getArray())
        if (song["input"].toString().endsWith (name))
            return &song;
    return nullptr;
}
} // namespace

TEST (Album, TheLoudnessRangeSpansTheShortTermDistribution)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, int>> stretches;
        double rangeLu, toleranceLu;
    };
    // Six rounds of 100 steps at each level make 120 seconds, long enough for both levels to fill
    // many windows.
    std::vector<std::pair<double, int>> alternating;
    for (int i = 0; i < 6; ++i)
        alternating.insert (alternating.end(), {{-20.0, 100}, {-30.0, 100}});
    // In the alternating case the mean is about -22.6 LUFS, so the blocks at -30 stay well inside
    // the relative gate and count. With the near-silent tail the mean is about -15.8 LUFS, and -60
    // falls far below it. The last case has 20 steps, only two seconds, and must give zero rather
    // than a range made from too little audio.
    const Case cases[] = {
        {"steady", {{-18.0, 600}}, 0.0, 1.0e-9},
        {"alternating -20 and -30 LUFS blocks of 10 s", alternating, 10.0, 0.1},
        // Windows 20 LU below the mean are gated away: a long near-silence does not widen the range.
        {"loud song with a near-silent tail", {{-14.0, 600}, {-60.0, 300}}, 0.0, 0.1},
        {"below the absolute gate", {{-80.0, 600}}, 0.0, 1.0e-9},
        {"shorter than a window", {{-20.0, 10}, {-30.0, 10}}, 0.0, 1.0e-9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (loudnessRangeLu (stepsAt (c.stretches), stepSamples), c.rangeLu, c.toleranceLu) << c.name;

    // The measurement reads the meter as the command line runs it: on K-weighted audio, not only on steps.
    auto blocks = synthesizeDemoMix (rate, 60.0);
    // Blocks 1, 3 and 5, that is seconds 10 to 20, 30 to 40 and 50 to 60, are turned down by 10 dB
    // (a factor of 0.316228). The expected range is therefore again 10 LU, with a wider tolerance
    // because music is not as steady as the made-up steps.
    for (int block = 1; block < 6; block += 2)
        for (int c = 0; c < blocks.getNumChannels(); ++c)
            blocks.applyGain (c, (int) (block * 10 * rate), (int) (10 * rate), 0.316228f);
    LoudnessMeter meter (rate, blocks.getNumChannels());
    meter.process (blocks.getArrayOfReadPointers(), blocks.getNumSamples());
    EXPECT_NEAR (loudnessRangeLu (meter.getStepEnergies(), meter.getStepSamples()), 10.0, 0.6);
}

TEST (Album, EachAimKeepsTheSongsDistanceToTheLoudest)
{
    // One offset moves the whole album: the loudest song, -18, has to rise by 7 to reach -11, so
    // -24 becomes -17 and -30.5 becomes -23.5.
    EXPECT_EQ (albumAims ({-18.0, -24.0, -30.5}, -11.0), (std::vector<double>{-11.0, -17.0, -23.5}));
    EXPECT_EQ (albumAims ({-9.0}, -14.0), (std::vector<double>{-14.0}));
    EXPECT_TRUE (albumAims ({}, -14.0).empty());
    EXPECT_DOUBLE_EQ (albumSpreadChangeLu ({-18.0, -24.0, -30.0}, {-11.0, -17.0, -23.0}), 0.0);
    // The distances to the first song were 6 and 12 LU and became 6.2 and 11.5, so they changed by
    // 0.2 and 0.5. The larger change is the one reported.
    EXPECT_NEAR (albumSpreadChangeLu ({-18.0, -24.0, -30.0}, {-11.0, -17.2, -22.5}), 0.5, 1.0e-9);
}

// Three songs: an opener, a quieter ballad and a quiet interlude.
TEST (Album, TheLoudestSongLandsAtTheTargetAndTheOthersKeepTheirDistance)
{
    ScratchFolder scratch;
    // The opener and the interlude are about 12 dB apart in gain, which is where the expected
    // inputSpreadLu of 12 comes from. The lengths differ as well, so the measured spread is only
    // close to that.
    writeWav (scratch.file ("opener.wav"), songAt (24.0, 1.26f), rate);
    writeWav (scratch.file ("ballad.wav"), songAt (20.0, 0.63f), rate);
    writeWav (scratch.file ("interlude.wav"), songAt (12.0, 0.316f), rate);
    const auto outDir = scratch.file ("album");
    // The folder has to exist before the run; the command refuses an --out-dir that is not a
    // folder.
    ASSERT_TRUE (outDir.createDirectory());

    const auto result =
        runCli ({"listen", path (scratch.file ("opener.wav")), path (scratch.file ("ballad.wav")),
                 path (scratch.file ("interlude.wav")), "--album", "--out-dir", path (outDir), "--target", "-11",
                 "--pick", "2", "--plot", path (scratch.file ("album.png")), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err << result.out;
    const auto json = result.json();
    EXPECT_TRUE ((bool) json["album"]);
    EXPECT_EQ ((int) json["pick"], 2);
    ASSERT_EQ (json["songs"].getArray()->size(), 3);
    const auto* opener = songNamed (json, "opener.wav");
    ASSERT_NE (opener, nullptr);
    EXPECT_NEAR ((double) (*opener)["outputLufs"], -11.0, wholeSongToleranceLu);

    for (const auto& song : *json["songs"].getArray())
    {
        const auto name = song["input"].toString();
        for (const char* field : {"inputLufs", "inputLraLu", "inputTruePeakDb", "outputLufs", "outputLraLu",
                                  "outputTruePeakDb", "push", "pickName"})
            EXPECT_TRUE (song.hasProperty (field)) << name << " " << field;
        // One pick serves the whole album, so number and name must agree from song to song.
        EXPECT_EQ ((int) song["pick"], 2) << name;
        EXPECT_EQ (song["pickName"].toString(), (*opener)["pickName"].toString()) << name;
        EXPECT_LE ((double) song["outputTruePeakDb"], 0.0) << name;
        const double inputDistance = (double) song["inputLufs"] - (double) (*opener)["inputLufs"];
        const double outputDistance = (double) song["outputLufs"] - (double) (*opener)["outputLufs"];
        // A song whose PUSH met no limit must keep its distance to the opener. One that ran into a
        // limit cannot, so its note has to mention the aim instead.
        if (song["pushLimit"].toString() == "none")
            EXPECT_NEAR (outputDistance, inputDistance, 0.3) << name;
        else
            EXPECT_TRUE (song["note"].toString().contains ("its aim")) << name;
        // The table tells of the file written.
        const auto written = readAudio (outDir.getChildFile (name.fromLastOccurrenceOf ("/", false, false)));
        EXPECT_NEAR (measureIntegratedLoudness (written.samples, rate), (double) song["outputLufs"], 0.01) << name;
    }
    const auto* interlude = songNamed (json, "interlude.wav");
    ASSERT_NE (interlude, nullptr);
    // The interlude's aim is about -23, 12 below the target, so anything above -21 would mean it
    // had been pulled up towards the others.
    EXPECT_LT ((double) (*interlude)["outputLufs"], -11.0 - 10.0);
    EXPECT_NEAR ((double) json["inputSpreadLu"], 12.0, 0.3);

    // The picture: each song's column holds its after-dot in the theme's accent.
    juce::FileInputStream stream (scratch.file ("album.png"));
    ASSERT_TRUE (stream.openedOk());
    const auto image = juce::PNGImageFormat().decodeImage (stream);
    ASSERT_EQ (image.getWidth(), AlbumPlotLayout::width);
    ASSERT_EQ (image.getHeight(), AlbumPlotLayout::height);
    const AlbumPlotLayout layout;
    for (int song = 0; song < 3; ++song)
    {
        // The middle of the song's column: the plot is split into thirds, so the first song sits
        // at one sixth of its width.
        const int x = (int) (layout.loudness.getX() + layout.loudness.getWidth() * ((float) song + 0.5f) / 3.0f);
        int accentRows = 0;
        // Only pixels of exactly the accent colour count, so blended edges are left out; ten rows
        // are enough to tell a dot from a thin line.
        for (int y = (int) layout.loudness.getY(); y < (int) layout.loudness.getBottom(); ++y)
            accentRows += image.getPixelAt (x, y).getARGB() == themes[0].accent.getARGB() ? 1 : 0;
        EXPECT_GE (accentRows, 10) << "song " << song;
    }
    EXPECT_LE ((double) json["spreadChangeLu"], 0.3 + wholeSongToleranceLu);
}

TEST (Album, ASongThatCannotReachItsAimSaysSo)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("loud.wav"), songAt (12.0, 4.0f), rate); // about -8 LUFS, louder than -14 at PUSH 0
    writeWav (scratch.file ("quiet.wav"), songAt (12.0, 0.5f), rate);
    const auto outDir = scratch.file ("album");
    ASSERT_TRUE (outDir.createDirectory());
    // No --target is given, and the checks below take -14 as the aim.
    const std::vector<std::string> arguments{
        "listen",     path (scratch.file ("loud.wav")), path (scratch.file ("quiet.wav")), "--album", "--out-dir",
        path (outDir)};

    // The same album runs twice, once for JSON and once for the printed table. The second run
    // finds the first one's files already in the folder and must still succeed.
    auto withJson = arguments;
    withJson.push_back ("--json");
    const auto result = runCli (withJson);
    ASSERT_EQ (result.exitCode, 0) << result.err << result.out;
    const auto json = result.json();
    const auto* loud = songNamed (json, "loud.wav");
    ASSERT_NE (loud, nullptr);
    // The song is louder than its aim even with PUSH at its lowest, so the limit is the floor and
    // the output stays above -14 by more than the tolerance.
    EXPECT_EQ ((*loud)["pushLimit"].toString(), "floor");
    EXPECT_GT ((double) (*loud)["outputLufs"], -14.0 + wholeSongToleranceLu);
    EXPECT_TRUE ((*loud)["note"].toString().contains ("PUSH at its floor")) << (*loud)["note"].toString();

    const auto text = runCli (arguments);
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find ("(PUSH at its floor, "), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("LU above its aim)"), std::string::npos) << text.out;
}

TEST (Album, RefusesWhatAnAlbumCannotTake)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("a.wav"), songAt (8.0, 1.0f), rate);
    ASSERT_TRUE (scratch.file ("out").createDirectory());
    struct Case
    {
        std::vector<std::string> extra;
        int exitCode;
        const char* says;
    };
    // Exit code 2 goes with a command line that makes no sense, 1 with a sensible one that names a
    // folder which is not there. The first case adds nothing to --album and so lacks an output
    // folder.
    const Case cases[] = {
        {{}, 2, "usage"},
        {{"--out-dir", path (scratch.file ("out")), "--out", path (scratch.file ("b.wav"))}, 2, "--out does not go"},
        {{"--out-dir", path (scratch.file ("none"))}, 1, "is not a folder"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments{"listen", path (scratch.file ("a.wav")), "--album"};
        arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
        const auto result = runCli (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.says << ": " << result.err;
        EXPECT_NE (result.err.find (c.says), std::string::npos) << result.err;
    }
}

} // namespace aurvel::cli::test
