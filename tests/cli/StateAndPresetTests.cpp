// Settings that outlive one command: saved states as a host keeps them, and user preset files.

#include "CliTestSupport.h"

#include <Parameters.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Every test runs against its own two scratch folders: one for audio and state files, and one
// handed to each command as its home. Nothing saved by one test shows up in another, and that is
// what makes the exact preset counts below possible.
class Persistence : public ::testing::Test
{
protected:
    void SetUp() override { writeWav (in, makeTestSignal (2, 24000, 48000.0), 48000.0); }

    // Every command in a test gets the same home folder, so a preset written by one call can be
    // found by the next.
    CliResult run (std::vector<std::string> args) { return runCli (args, home.get()); }

    ScratchFolder scratch;
    ScratchFolder home;
    // Built from scratch, so it must stay declared below it: members are initialised in
    // declaration order.
    juce::File in = scratch.file ("in.wav");
};

// A saved state brings back every setting and the preset name, so the render comes out the same.
TEST_F (Persistence, SavedStateRestoresTheSettingsAndTheSound)
{
    const auto state = scratch.file ("song.state");
    const auto first =
        run ({"render", path (in), path (scratch.file ("a.wav")), "--preset", "WARM", "--set", "push=130", "--set",
              "glue=Tight", "--bits", "32f", "--save-state", path (state), "--json"});
    ASSERT_EQ (first.exitCode, 0) << first.err;
    ASSERT_TRUE (state.existsAsFile());

    const auto second =
        run ({"render", path (in), path (scratch.file ("b.wav")), "--state", path (state), "--bits", "32f", "--json"});
    ASSERT_EQ (second.exitCode, 0) << second.err;

    const auto a = first.json();
    const auto b = second.json();
    EXPECT_EQ (b["preset"].toString(), "WARM");
    EXPECT_FALSE ((bool) b["modified"]) << "a restored state is not a change";
    for (const auto* id : parameterIds)
        EXPECT_EQ ((double) b["settings"][id], (double) a["settings"][id]) << id;
    // Both renders use the same input and the same --bits 32f, so the tolerance can be exactly
    // zero: one differing sample means that some setting did not come back.
    EXPECT_EQ (
        largestDifference (readAudio (scratch.file ("a.wav")).samples, readAudio (scratch.file ("b.wav")).samples),
        0.0f);
}

TEST_F (Persistence, SetAppliesOnTopOfAState)
{
    const auto state = scratch.file ("song.state");
    // This render matters only for the state it saves, which holds drive at 40.
    ASSERT_EQ (
        run ({"render", path (in), path (scratch.file ("a.wav")), "--set", "drive=40", "--save-state", path (state)})
            .exitCode,
        0);
    const auto result = run (
        {"render", path (in), path (scratch.file ("b.wav")), "--state", path (state), "--set", "push=20", "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    // Drive can only have come from the state and push only from the command line, so the two
    // checks together show that --set neither discards the state nor is overwritten by it.
    EXPECT_EQ ((double) json["settings"]["drive"], 40.0);
    EXPECT_EQ ((double) json["settings"]["push"], 20.0);
}

// The preset is saved under its cleaned-up name, listed, and loads back by that name in any case.
TEST_F (Persistence, UserPresetSavesListsAndLoads)
{
    // The name carries outer spaces, lower case and a question mark; the result has to be trimmed,
    // upper-cased and free of the mark.
    const auto saved = run ({"save-preset", "  night drive? ", "--preset", "PUNCHY", "--set", "air=2.5", "--json"});
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    const auto savedJson = saved.json();
    EXPECT_EQ (savedJson["name"].toString(), "NIGHT DRIVE");
    const juce::File file (savedJson["file"].toString());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.isAChildOf (home.get())) << "presets live under the user's documents folder";

    const auto listed = run ({"presets", "--json"});
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    const auto listedJson = listed.json();
    // The pointer refers to data held by listedJson, which has to stay alive while it is used. It
    // is null when the property is not an array, hence the assertion before the first use.
    const auto* presets = listedJson["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    // Ten built-in presets plus the one just saved, which comes last at index 10.
    ASSERT_EQ (presets->size(), 11);
    EXPECT_EQ (presets->getReference (10)["name"].toString(), "NIGHT DRIVE");
    EXPECT_FALSE ((bool) presets->getReference (10)["builtIn"]);
    EXPECT_TRUE (presets->getReference (10)["program"].isVoid());

    // Both options must find the user preset, each with a different mix of upper and lower case.
    for (const auto& choice : {std::vector<std::string>{"--user-preset", "night drive"},
                               std::vector<std::string>{"--preset", "Night Drive"}})
    {
        std::vector<std::string> args{"render", path (in), path (scratch.file ("out.wav")), "--json"};
        args.insert (args.end(), choice.begin(), choice.end());
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        EXPECT_EQ (json["preset"].toString(), "NIGHT DRIVE");
        // Only air was set when saving, so push and punch show that the values of the PUNCHY base
        // were stored too.
        EXPECT_EQ ((double) json["settings"]["push"], 110.0);
        EXPECT_EQ ((double) json["settings"]["punch"], 40.0);
        EXPECT_EQ ((double) json["settings"]["air"], 2.5);
    }
}

TEST_F (Persistence, BuiltInPresetsComeFirstWithTheirProgramNumbers)
{
    const auto listed = run ({"presets", "--json"});
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    const auto listedJson = listed.json();
    const auto* presets = listedJson["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->size(), 10);
    const char* names[] = {"DEFAULT", "STREAMING", "GENTLE", "LOUD",       "RAP LOUD",
                           "MAX",     "PUNCHY",    "WARM",   "BRIGHT AIR", "WIDE"};
    // The position in the names array is also the expected program number, so reordering the
    // built-in presets breaks this test.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (presets->getReference (i)["name"].toString(), juce::String (names[i]));
        EXPECT_EQ ((int) presets->getReference (i)["program"], i);
        EXPECT_TRUE ((bool) presets->getReference (i)["builtIn"]);
    }
}

} // namespace
} // namespace aurvel::cli::test
