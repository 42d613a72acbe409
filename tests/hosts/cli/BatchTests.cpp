// Several songs in one command: each rendered as it would be alone, one failure reported without stopping
// the others, and a non-zero exit when any song failed.

#include "CliTestSupport.h"

#include <DemoMix.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 44100.0;

// Counts lines, not occurrences: a line that contains the part twice still adds one.
int countLines (const std::string& text, const std::string& part)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (juce::String (text)))
        count += line.contains (juce::String (part)) ? 1 : 0;
    return count;
}

// Renders a batch with a bad song in it, then each good song by itself, and compares the two
// results sample by sample.
TEST (RenderBatch, RendersEverySongAsAloneAndReportsTheFailedOne)
{
    ScratchFolder scratch;
    const auto outDir = scratch.file ("out");
    ASSERT_TRUE (outDir.createDirectory());
    // The two good songs differ in length (66150 and 44100 samples), channel count and bit depth,
    // so settings carried over from one song to the next would show.
    writeWav (scratch.file ("one.wav"), makeTestSignal (2, (int) (1.5 * rate), rate), rate);
    writeWav (scratch.file ("two.wav"), makeTestSignal (1, (int) (1.0 * rate), rate), rate, 16);
    scratch.file ("broken.wav").replaceWithText ("not audio");

    // The broken file stands between the good ones, so two.wav proves that work goes on after a
    // failure. With two jobs the songs may finish in another order than given, yet the results
    // must keep the given one.
    const auto result = runCli ({"render", path (scratch.file ("one.wav")), path (scratch.file ("broken.wav")),
                                 path (scratch.file ("two.wav")), "--out-dir", path (outDir), "--jobs", "2", "--set",
                                 "push=120", "--json"});
    EXPECT_EQ (result.exitCode, 1) << "a failed song makes the batch fail";
    const auto json = result.json();
    const auto* results = json.getArray();
    // json() accepts an array as well as an object, so only this check proves that a batch answers
    // with an array; the indexing below depends on it.
    ASSERT_NE (results, nullptr) << result.out;
    ASSERT_EQ (results->size(), 3);
    EXPECT_TRUE (results->getReference (1)["error"].toString().contains ("not a WAV")) << result.out;
    // The failed song has its progress line too, hence three and not two.
    EXPECT_EQ (countLines (result.err, "] "), 3) << "one progress line per song: " << result.err;

    // In the order given, each the same as a render of that song alone.
    for (const auto* name : {"one", "two"})
    {
        const auto alone = scratch.file (juce::String (name) + "-alone.wav");
        ASSERT_EQ (
            runCli ({"render", path (scratch.file (juce::String (name) + ".wav")), path (alone), "--set", "push=120"})
                .exitCode,
            0);
        const auto batched = outDir.getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (batched.existsAsFile()) << name;
        // Exactly zero, with no tolerance: both files come from the same input and the same push,
        // so running in a batch may not change a single sample.
        EXPECT_EQ (largestDifference (readAudio (batched).samples, readAudio (alone).samples), 0.0f) << name;
    }
    EXPECT_EQ ((double) results->getReference (0)["settings"]["push"], 120.0);
    EXPECT_FALSE (outDir.getChildFile ("broken.wav").exists());

    // Without --json and with good songs only: the exit code goes back to 0 and the summary counts
    // them. It writes over the batch's earlier outputs, so it has to follow the comparisons above.
    const auto text = runCli (
        {"render", path (scratch.file ("one.wav")), path (scratch.file ("two.wav")), "--out-dir", path (outDir)});
    EXPECT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find ("2 of 2"), std::string::npos) << text.out;
}

TEST (RenderBatch, RefusesWhatCannotWorkBeforeStarting)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("a.wav"), makeTestSignal (2, 4410, rate), rate);
    writeWav (scratch.file ("a.aiff"), makeTestSignal (2, 4410, rate), rate);
    ASSERT_TRUE (scratch.file ("o").createDirectory());
    // An output takes its song's base name, so a.wav and a.aiff would collide in one folder, and
    // a.wav sent to its own folder would replace itself. The last two rows use that same folder
    // but expect the option to be named, so the option must be checked before the clash.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"render", path (scratch.file ("a.wav")), path (scratch.file ("a.aiff")), "--out-dir",
          path (scratch.file ("o"))},
         "both write"},
        {{"render", path (scratch.file ("a.wav")), "--out-dir", path (scratch.file ("none"))}, "must name a folder"},
        {{"render", path (scratch.file ("a.wav")), "--out-dir", path (scratch.get())}, "its own output"},
        {{"render", path (scratch.file ("a.wav")), path (scratch.file ("b.wav")), "--jobs", "2"},
         "goes with --out-dir"},
        {{"render", path (scratch.file ("a.wav")), "--out-dir", path (scratch.get()), "--jobs", "0"}, "--jobs"},
        {{"render", path (scratch.file ("a.wav")), "--out-dir", path (scratch.get()), "--plot", "p.png"}, "--plot"},
    };
    for (const auto& [arguments, message] : cases)
    {
        const auto result = runCli (arguments);
        EXPECT_NE (result.exitCode, 0) << message;
        EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
    }
}

TEST (ListenBatch, EverySongGetsItsOwnListenAndItsPick)
{
    ScratchFolder scratch;
    const auto outDir = scratch.file ("out");
    ASSERT_TRUE (outDir.createDirectory());
    // Seven seconds, because a listen refuses anything shorter than six.
    writeWav (scratch.file ("loud.wav"), synthesizeDemoMix (rate, 7.0), rate);
    auto quieter = synthesizeDemoMix (rate, 7.0);
    // Halving the amplitude is 20 * log10(0.5) = -6.02 dB, which is the difference in heardLufs
    // expected below, within 0.2.
    quieter.applyGain (0.5f);
    writeWav (scratch.file ("quieter.wav"), quieter, rate);

    const auto result = runCli ({"listen", path (scratch.file ("loud.wav")), path (scratch.file ("quieter.wav")),
                                 "--out-dir", path (outDir), "--pick", "2", "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    ASSERT_EQ (json.size(), 2);
    EXPECT_NEAR ((double) json[1]["heardLufs"] - (double) json[0]["heardLufs"], -6.0, 0.2);
    // Although the inputs lie 6 dB apart, both outputs must land within 1 LU of -14. A listen that
    // reused the first song's measurements for the second would miss that.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (json[i]["preset"].toString(), "PICK 2 WARM");
        EXPECT_TRUE (juce::File (json[i]["output"].toString()).existsAsFile());
        EXPECT_NEAR ((double) json[i]["outputLufs"], -14.0, 1.0);
    }
}

} // namespace
} // namespace aurvel::cli::test
