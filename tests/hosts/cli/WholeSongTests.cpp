// listen --whole-song: PUSH fitted so that the whole song lands at each pick's aim, and what the default
// six-second fit reports about the whole song.

#include "CliTestSupport.h"

#include <DemoMix.h>
#include <LevelMeasurement.h>
#include <WholeSongFit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace aurvel::cli::test
{
namespace
{
// Fits PUSH to synthesised songs through the listen command, with and without --whole-song, and
// compares the pushes, the loudness they land at, the wording and the written files. One song has
// quiet verses around a loud chorus, so that the two fits disagree; others are too loud or too
// quiet for any PUSH to reach the aim. The last test leaves audio out: it feeds a formula's
// loudness to nextWholeSongPush until no further trial is asked for, then checks what
// settleWholeSongFit makes of the trials.
constexpr double rate = 44100.0;

// Quiet verses around a chorus 10 dB louder: the loudest six seconds are several LU above the whole song.
juce::AudioBuffer<float> verseChorusSong (double seconds = 40.0)
{
    // At the default 40 s the chorus runs from 15 s to 25 s, long enough to hold a six-second
    // window whole. The gain of 0.316 on both sides of it is the 10 dB drop.
    auto song = synthesizeDemoMix (rate, seconds);
    const int chorusStart = (int) (seconds * 0.375 * rate), chorusEnd = (int) (seconds * 0.625 * rate);
    for (int c = 0; c < song.getNumChannels(); ++c)
    {
        song.applyGain (c, 0, chorusStart, 0.316f);
        song.applyGain (c, chorusEnd, song.getNumSamples() - chorusEnd, 0.316f);
    }
    return song;
}

const juce::var& pickNumbered (const juce::var& json, int number)
{
    // Picks are numbered from 1 and the array from 0. The result refers into json's own array, so
    // json has to be a variable that outlives it, not a temporary.
    return json["picks"].getArray()->getReference (number - 1);
}

TEST (WholeSong, TheSixSecondFitMissesAVerseChorusSongAndTheWholeSongFitLandsIt)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("verse-chorus.wav");
    writeWav (in, verseChorusSong(), rate);

    // The default keeps the plug-in's fit and says that the whole song misses the aim.
    const auto sixSeconds =
        runCli ({"listen", path (in), "--pick", "1", "--out", path (scratch.file ("six.wav")), "--json"});
    ASSERT_EQ (sixSeconds.exitCode, 0) << sixSeconds.err;
    const auto defaultJson = sixSeconds.json();
    EXPECT_EQ (defaultJson["fit"].toString(), "six seconds");
    EXPECT_EQ ((double) defaultJson["aimedLufs"], -14.0);
    // Half an LU under the aim is asked for, so the miss is a clear one and not a matter of
    // rounding.
    EXPECT_LT ((double) defaultJson["outputLufs"], -14.5);
    EXPECT_TRUE ((bool) defaultJson["missesAim"]);
    EXPECT_FALSE (pickNumbered (defaultJson, 1).hasProperty ("wholeSong"));

    // The wording is checked in a second run without --json, written to another file.
    const auto text = runCli ({"listen", path (in), "--pick", "1", "--out", path (scratch.file ("six-text.wav"))});
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find ("LU below it)"), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("--whole-song fits it on the whole song"), std::string::npos) << text.out;

    const auto whole = runCli ({"listen", path (in), "--whole-song", "--jobs", "3", "--pick", "1", "--out",
                                path (scratch.file ("whole.wav")), "--json"});
    ASSERT_EQ (whole.exitCode, 0) << whole.err;
    const auto json = whole.json();
    EXPECT_EQ (json["fit"].toString(), "whole song");
    // The status line shows PUSH as a whole percentage, so the fitted value is rounded before the
    // text is built: 87.6 would be looked for as "PUSH 88%".
    const auto wholePush =
        juce::String ((juce::int64) std::nearbyint ((double) pickNumbered (json, 1)["wholeSong"]["push"]));
    EXPECT_TRUE (json["status"].toString().contains ("PUSH " + wholePush + "% LANDS IT AT -14"))
        << json["status"].toString();
    EXPECT_EQ ((int) json["wholeSongWorkers"], 3);
    EXPECT_GT ((double) json["wholeSongSeconds"], 0.0);
    // Only pick 1 is written to a file, yet the fit is expected for the whole list.
    for (const auto& pick : *json["picks"].getArray())
    {
        const auto& fit = pick["wholeSong"];
        EXPECT_GE ((int) fit["renders"], 1) << pick["name"].toString();
        EXPECT_LE ((int) fit["renders"], maxWholeSongRenders) << pick["name"].toString();
        // A pick stopped at a limit need not land on its aim, so the tolerance check below means
        // something only when no limit was hit.
        ASSERT_EQ (fit["pushLimit"].toString(), "none") << pick["name"].toString();
        EXPECT_NEAR ((double) fit["landedLufs"], (double) pick["aimedLufs"], wholeSongToleranceLu)
            << pick["name"].toString();
        // The quiet verses need more PUSH than the chorus alone did.
        EXPECT_GT ((double) fit["push"], (double) pick["push"]) << pick["name"].toString();
    }

    // What was fitted is what was written.
    EXPECT_FALSE ((bool) json["missesAim"]);
    EXPECT_NEAR ((double) json["outputLufs"], (double) pickNumbered (json, 1)["wholeSong"]["landedLufs"], 0.01);
    const auto written = readAudio (scratch.file ("whole.wav"));
    // Measured from the file and not taken from the report; the extra 0.01 is the gap allowed
    // above between the fit's figure and the output's.
    EXPECT_NEAR (measureIntegratedLoudness (written.samples, rate), -14.0, wholeSongToleranceLu + 0.01);

    // The default pushes are the plug-in's, whatever --whole-song fits.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ ((double) pickNumbered (json, n)["push"], (double) pickNumbered (defaultJson, n)["push"]) << n;
}

// PUSH at either end of its range: the floor for a song already louder than the target, the ceiling for one
// too quiet to reach it; the table, the status line and the JSON say which.
TEST (WholeSong, APushThatReachesALimitSaysWhich)
{
    ScratchFolder scratch;
    const auto loud = scratch.file ("loud.wav");
    auto loudSong = synthesizeDemoMix (rate, 12.0);
    loudSong.applyGain (4.0f); // about -8 LUFS
    writeWav (loud, loudSong, rate);

    const auto sixSeconds = runCli ({"listen", path (loud), "--json"});
    ASSERT_EQ (sixSeconds.exitCode, 0) << sixSeconds.err;
    const auto sixSecondsJson = sixSeconds.json();
    EXPECT_TRUE ((bool) pickNumbered (sixSecondsJson, 1)["alreadyLouder"]);
    const auto status = sixSeconds.json()["status"].toString();
    // PUSH 0 is the lowest there is and still leaves this song above the aim, so the line must
    // name the loudness it really lands at. The last check includes "LANDS IT AT" because the bare
    // -14 also stands in the closing bracket.
    EXPECT_TRUE (status.contains ("PUSH 0% LANDS IT AT -")) << status;
    EXPECT_TRUE (status.endsWith ("(ALREADY LOUDER THAN -14)")) << status;
    EXPECT_FALSE (status.contains ("LANDS IT AT -14")) << status;

    const auto floor = runCli ({"listen", path (loud), "--whole-song", "--json"});
    ASSERT_EQ (floor.exitCode, 0) << floor.err;
    const auto floorJson = floor.json();
    const auto& balanced = pickNumbered (floorJson, 1);
    EXPECT_EQ (balanced["wholeSong"]["pushLimit"].toString(), "floor");
    EXPECT_EQ ((double) balanced["wholeSong"]["push"], 0.0);
    // Landing within the tolerance would count as a hit, so the floor is right only when the song
    // stays above it.
    EXPECT_GT ((double) balanced["wholeSong"]["landedLufs"], -14.0 + wholeSongToleranceLu);
    const auto floorText = runCli ({"listen", path (loud), "--whole-song"});
    ASSERT_EQ (floorText.exitCode, 0) << floorText.err;
    EXPECT_NE (floorText.out.find ("(ALREADY LOUDER THAN -14)"), std::string::npos) << floorText.out;
    // The status line tells of the whole-song fit: where PUSH 0 lands the whole song.
    const auto floorStatus = floorJson["status"].toString();
    EXPECT_TRUE (floorStatus.contains ("PUSH 0% LANDS IT AT -")) << floorStatus;
    EXPECT_TRUE (floorStatus.endsWith ("(ALREADY LOUDER THAN -14)")) << floorStatus;
    EXPECT_NE (floorText.out.find (floorStatus.toStdString()), std::string::npos) << floorText.out;

    const auto quiet = scratch.file ("quiet.wav");
    auto quietSong = verseChorusSong (20.0);
    // Another 20 dB down, on the verses and the chorus alike, which puts the aim out of reach even
    // at PUSH 200.
    quietSong.applyGain (0.1f); // the chorus at about -40 LUFS
    writeWav (quiet, quietSong, rate);
    const auto ceiling = runCli ({"listen", path (quiet), "--whole-song", "--target", "-8", "--json"});
    ASSERT_EQ (ceiling.exitCode, 0) << ceiling.err;
    const auto ceilingJson = ceiling.json();
    const auto& loudest = pickNumbered (ceilingJson, 9);
    EXPECT_EQ (loudest["wholeSong"]["pushLimit"].toString(), "ceiling");
    EXPECT_EQ ((double) loudest["wholeSong"]["push"], 200.0);
    EXPECT_LT ((double) loudest["wholeSong"]["landedLufs"], (double) loudest["aimedLufs"] - 1.0);
    const auto ceilingText = runCli ({"listen", path (quiet), "--whole-song", "--target", "-8"});
    ASSERT_EQ (ceilingText.exitCode, 0) << ceilingText.err;
    EXPECT_NE (ceilingText.out.find ("200%"), std::string::npos) << ceilingText.out;
    EXPECT_NE (ceilingText.out.find ("(AS LOUD AS IT GOES)"), std::string::npos) << ceilingText.out;
}

TEST (WholeSong, ABatchFitsEverySongOnTheWholeSong)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("a.wav"), verseChorusSong (24.0), rate);
    writeWav (scratch.file ("b.wav"), verseChorusSong (30.0), rate);
    const auto outDir = scratch.file ("out");
    ASSERT_TRUE (outDir.createDirectory());

    // The option stands between the two songs on purpose: it takes no value, so the path after it
    // must still count as an input.
    const auto result = runCli ({"listen", path (scratch.file ("a.wav")), "--whole-song", path (scratch.file ("b.wav")),
                                 "--target", "-11", "--out-dir", path (outDir), "--jobs", "2"});
    ASSERT_EQ (result.exitCode, 0) << result.err << result.out;
    // Outputs keep their input's file name inside the output folder, and are measured from there.
    for (const char* name : {"a.wav", "b.wav"})
        EXPECT_NEAR (measureIntegratedLoudness (readAudio (outDir.getChildFile (name)).samples, rate), -11.0,
                     wholeSongToleranceLu + 0.01)
            << name;
}

// The steps on a model of loudness against PUSH, from a six-second start that is off in either direction.
TEST (WholeSong, TheStepsLandWithinFourRendersOrStopAtALimit)
{
    struct Case
    {
        const char* name;
        // Stands in for a render: takes PUSH in percent and gives the loudness in LUFS.
        std::function<double (float)> loudness;
        float startPush;
        double slope;
        PushLimit limit;
    };
    // Loudness rises steeply at first and then flattens. With offset 0 it runs from -30 at PUSH 0
    // to about -10.4 at 200 and meets -14 near 117. An offset of -12 tops out near -22.4, hence
    // the ceiling; 18 starts at -12, hence the floor. The inner lambda copies offset because it
    // outlives this call.
    const auto saturating = [] (double offset)
    { return [offset] (float push) { return offset - 30.0 + 22.0 * (1.0 - std::exp (-push / 90.0)); }; };
    // The slopes are guesses, mostly wrong by design: at PUSH 40 the curve really gains about 0.16
    // LU per percent, against guesses of 0.4, 0 and 0.05. The plateau row jumps 8 LU at PUSH 100,
    // where no slope describes the curve.
    const Case cases[] = {
        {"start too low", saturating (0.0), 60.0f, 0.12, PushLimit::none},
        {"start too high", saturating (0.0), 180.0f, 0.05, PushLimit::none},
        {"slope guessed three times too steep", saturating (0.0), 40.0f, 0.4, PushLimit::none},
        {"slope guessed flat", saturating (0.0), 40.0f, 0.0, PushLimit::none},
        {"slope guessed a third of the truth", saturating (0.0), 40.0f, 0.05, PushLimit::none},
        {"steps then a plateau", [] (float push) { return push < 100.0f ? -22.0 : -14.0 + (push - 100.0) * 0.001; },
         90.0f, 0.05, PushLimit::none},
        {"too quiet at 200 %", saturating (-12.0), 150.0f, 0.05, PushLimit::ceiling},
        {"louder at 0 %", saturating (18.0), 0.05f, 0.1, PushLimit::floor},
    };
    for (const auto& c : cases)
    {
        WholeSongPick pick;
        pick.aimedLufs = -14.0;
        pick.startPush = c.startPush;
        pick.pushSlopeLuPerPercent = c.slope;
        std::vector<PushTrial> trials;
        // The loop asks whether there is a next push, not whether it is non-zero, so a trial at 0
        // % does not end it. It has no count of its own and relies on the function to stop.
        while (const auto push = nextWholeSongPush (pick, trials))
        {
            ASSERT_GE (*push, 0.0f) << c.name;
            ASSERT_LE (*push, 200.0f) << c.name;
            trials.push_back ({*push, c.loudness (*push)});
        }
        const auto fit = settleWholeSongFit (pick, trials);
        EXPECT_LE (fit.renders, maxWholeSongRenders) << c.name;
        EXPECT_EQ (fit.limit, c.limit) << c.name;
        // Exact equality holds because the formula repeats itself: the loudness reported must
        // belong to the very push reported, not be an estimate between two trials.
        EXPECT_EQ (fit.lufs, c.loudness (fit.push)) << c.name;
        if (c.limit == PushLimit::none)
            EXPECT_NEAR (fit.lufs, -14.0, wholeSongToleranceLu) << c.name;
        else
            EXPECT_EQ (fit.push, c.limit == PushLimit::ceiling ? 200.0f : 0.0f) << c.name;
    }
}

} // namespace
} // namespace aurvel::cli::test
