// listen: LISTEN through the processor's own path on a song file, the ten picks, and a pick
// rendered over the whole song.

#include "CliTestSupport.h"

#include <DemoMix.h>
#include <ShortTermLoudness.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 44100.0;

TEST (Listen, BuildsTenPicksAndRendersOne)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("song.wav");
    const auto out = scratch.file ("pick.wav");
    const auto song = synthesizeDemoMix (rate, 10.0);
    writeWav (in, song, rate);

    const auto result = runCli ({"listen", path (in), "--target", "-11", "--pick", "1", "--out", path (out), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();

    EXPECT_NEAR ((double) json["heardLufs"], -20.0, 0.5);
    EXPECT_EQ ((double) json["targetLufs"], -11.0);
    EXPECT_GE ((int) json["workers"], 1);
    EXPECT_GT ((double) json["buildSeconds"], 0.0);
    EXPECT_TRUE (json["status"].toString().startsWith ("HEARD -20.")) << json["status"].toString();

    const auto* picks = json["picks"].getArray();
    ASSERT_NE (picks, nullptr);
    ASSERT_EQ (picks->size(), 10);
    const char* styles[] = {"BALANCED", "WARM",    "BRIGHT",   "PUNCHY", "SMOOTH",
                            "WIDE",     "BIG LOW", "VOCAL UP", "LOUD",   "OPEN"};
    for (int i = 0; i < 10; ++i)
    {
        const auto& pick = picks->getReference (i);
        EXPECT_EQ ((int) pick["number"], i + 1);
        EXPECT_EQ (pick["name"].toString(), juce::String (styles[i]));
        EXPECT_TRUE (pick["description"].toString().isNotEmpty());
        EXPECT_GE ((double) pick["push"], 0.0);
        EXPECT_LE ((double) pick["push"], 200.0);
        EXPECT_NEAR ((double) pick["values"]["push"], (double) pick["push"], 1e-3);
    }
    EXPECT_EQ ((double) picks->getReference (0)["aimedLufs"], -11.0);
    EXPECT_EQ ((double) picks->getReference (8)["aimedLufs"], -8.0);
    EXPECT_EQ ((double) picks->getReference (9)["aimedLufs"], -14.0);
    // A pick lands where it aims unless its PUSH ran out; then it lands short, and says so.
    for (const auto& pick : *picks)
        if ((bool) pick["asLoudAsItGoes"])
            EXPECT_LT ((double) pick["landedLufs"], (double) pick["aimedLufs"]) << pick["name"].toString();
        else
            EXPECT_NEAR ((double) pick["landedLufs"], (double) pick["aimedLufs"], 0.1) << pick["name"].toString();

    // The demo song is steady, so the pick fitted on six seconds lands the whole song near its loudness.
    EXPECT_EQ (json["preset"].toString(), "PICK 1 BALANCED");
    const auto rendered = readAudio (out);
    EXPECT_EQ (rendered.samples.getNumSamples(), song.getNumSamples());
    EXPECT_NEAR ((double) json["outputLufs"], -11.0, 1.0);
}

// The status line, printed and in the JSON, is the one of the pick that is rendered.
TEST (Listen, StatusLineIsThePickedOnes)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("song.wav");
    writeWav (in, synthesizeDemoMix (rate, 7.0), rate);

    const auto json = runCli ({"listen", path (in), "--pick", "3", "--out", path (scratch.file ("a.wav")), "--json"});
    ASSERT_EQ (json.exitCode, 0) << json.err;
    EXPECT_TRUE (json.json()["status"].toString().contains ("PICK 3/10 BRIGHT:")) << json.json()["status"].toString();
    EXPECT_EQ (json.json()["preset"].toString(), "PICK 3 BRIGHT");

    const auto text = runCli ({"listen", path (in), "--pick", "3", "--out", path (scratch.file ("b.wav"))});
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find ("PICK 3/10 BRIGHT:"), std::string::npos) << text.out;
    EXPECT_EQ (text.out.find ("PICK 1/10"), std::string::npos) << text.out;
}

// On a quiet mix the loudest picks run out of PUSH: the table and the JSON say where they really land.
TEST (Listen, PicksThatRunOutOfPushSayWhereTheyLand)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("quiet.wav");
    auto song = synthesizeDemoMix (rate, 7.0);
    song.applyGain (0.1f); // about -40 LUFS, above the quietest LISTEN takes
    writeWav (in, song, rate);

    const auto result = runCli ({"listen", path (in), "--target", "-8", "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    const auto* picks = json["picks"].getArray();
    ASSERT_NE (picks, nullptr);
    int outOfPush = 0;
    for (const auto& pick : *picks)
    {
        EXPECT_LT ((double) pick["landedLufs"], (double) pick["aimedLufs"] + 0.1);
        if ((bool) pick["asLoudAsItGoes"])
        {
            ++outOfPush;
            EXPECT_LT ((double) pick["landedLufs"], (double) pick["aimedLufs"] - 1.0) << pick["name"].toString();
        }
    }
    EXPECT_GT (outOfPush, 0) << "the mix is too loud for this test";

    const auto text = runCli ({"listen", path (in), "--target", "-8"});
    ASSERT_EQ (text.exitCode, 0) << text.err;
    const auto first = picks->getReference (0);
    const auto landed = juce::String ((double) first["landedLufs"], 1) + " LUFS";
    EXPECT_NE (text.out.find (landed.toStdString()), std::string::npos) << text.out;
}

TEST (Listen, TooQuietASongBuildsNothing)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("quiet.wav");
    auto song = synthesizeDemoMix (rate, 7.0);
    song.applyGain (0.001f); // -80 LUFS
    writeWav (in, song, rate);

    const std::string reason = "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN";
    const auto result = runCli ({"listen", path (in)});
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.err.find (reason), std::string::npos) << result.err;
    EXPECT_EQ (result.out.find ("BALANCED"), std::string::npos);

    // With JSON it fails as any refusal does: the reason and the exit code in the object, the line on stderr.
    const auto withJson = runCli ({"listen", path (in), "--json"});
    EXPECT_EQ (withJson.exitCode, 1);
    const auto json = withJson.json();
    EXPECT_EQ (json["error"].toString().toStdString(), reason) << withJson.out;
    EXPECT_EQ ((int) json["exitCode"], 1) << withJson.out;
    EXPECT_EQ (json["picks"].size(), 0);
    EXPECT_NE (withJson.err.find (reason), std::string::npos) << withJson.err;
    EXPECT_EQ (withJson.out.find ('\r'), std::string::npos) << "JSON lines end in LF alone";

    // In a batch, the song's line gives the reason.
    const auto outDir = scratch.file ("picks");
    ASSERT_TRUE (outDir.createDirectory());
    const auto batch = runCli ({"listen", path (in), "--out-dir", path (outDir)});
    EXPECT_EQ (batch.exitCode, 1);
    EXPECT_NE (batch.err.find ("quiet.wav: FAILED: " + reason), std::string::npos) << batch.err;
}

struct StretchCase
{
    const char* name;
    double quietBefore, loud, quietAfter; // seconds
    double earliestStart, latestStart;    // where six loud seconds may start
};

class LoudestStretch : public ::testing::TestWithParam<StretchCase>
{
};

// "--at auto" hears the loudest six seconds: wherever the loud part sits, its six seconds are chosen.
TEST_P (LoudestStretch, FindsTheLoudPart)
{
    const auto& c = GetParam();
    const int total = (int) ((c.quietBefore + c.loud + c.quietAfter) * rate);
    auto song = makeSine (2, total, rate, 440.0, 0.5);
    song.applyGain (0, (int) (c.quietBefore * rate), 0.01f);
    const int quietFrom = (int) ((c.quietBefore + c.loud) * rate);
    song.applyGain (quietFrom, total - quietFrom, 0.01f);

    const int start = findLoudestStretch (song.getArrayOfReadPointers(), 2, total, rate, 6.0);
    EXPECT_GE (start / rate, c.earliestStart - 0.1);
    EXPECT_LE (start / rate, c.latestStart + 0.1);
    EXPECT_LE (start + (int) (6.0 * rate), total) << "the stretch must lie inside the song";
}

const StretchCase stretchCases[] = {
    {"loudInTheMiddle", 5.0, 6.0, 5.0, 5.0, 5.0},
    {"loudAtTheStart", 0.0, 6.0, 9.0, 0.0, 0.0},
    {"loudAtTheEnd", 9.0, 6.0, 0.0, 9.0, 9.0},
    {"loudPartLongerThanSixSeconds", 2.0, 10.0, 2.0, 2.0, 6.0},
    {"songOfExactlySixSeconds", 0.0, 6.0, 0.0, 0.0, 0.0},
};

INSTANTIATE_TEST_SUITE_P (Cases, LoudestStretch, ::testing::ValuesIn (stretchCases),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace aurvel::cli::test
