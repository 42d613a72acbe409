// Settings that outlive one command: saved states as a host keeps them, and user preset files.

#include "CliTestSupport.h"

#include <Parameters.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Runs commands one after another and checks what a later one gets back from files on disk.
// Settings travel either in a state file named on the command line or in preset files under the
// home folder, which run() hands to each command. Two tests also write such files themselves, to
// feed in damaged contents or odd values. Both folders belong to the fixture, so a preset saved in
// one test is not there in the next.
class Persistence : public ::testing::Test
{
protected:
    void SetUp() override { writeWav (in, makeTestSignal (2, 24000, 48000.0), 48000.0); }

    // The shared home folder is what lets one command find a preset that an earlier one saved.
    CliResult run (std::vector<std::string> args) { return runCli (args, home.get()); }

    ScratchFolder scratch;
    ScratchFolder home;
    juce::File in = scratch.file ("in.wav");
};

// A saved state brings back every setting and the preset name, so the render comes out the same.
TEST_F (Persistence, SavedStateRestoresTheSettingsAndTheSound)
{
    const auto state = scratch.file ("song.state");
    // Push and glue are set on top of WARM, so the second render can match only if the state holds
    // the values and not just the preset's name.
    const auto first =
        run ({"render", path (in), path (scratch.file ("a.wav")), "--preset", "WARM", "--set", "push=130", "--set",
              "glue=Tight", "--bits", "32f", "--save-state", path (state), "--json"});
    ASSERT_EQ (first.exitCode, 0) << first.err;
    ASSERT_TRUE (state.existsAsFile());

    // No preset or --set is given here, so the settings have to come from the state.
    const auto second =
        run ({"render", path (in), path (scratch.file ("b.wav")), "--state", path (state), "--bits", "32f", "--json"});
    ASSERT_EQ (second.exitCode, 0) << second.err;

    const auto a = first.json();
    const auto b = second.json();
    EXPECT_EQ (b["preset"].toString(), "WARM");
    EXPECT_FALSE ((bool) b["modified"]) << "a restored state is not a change";
    for (const auto* id : parameterIds)
        EXPECT_EQ ((double) b["settings"][id], (double) a["settings"][id]) << id;
    // An exact match is possible because both files were written as 32-bit float.
    EXPECT_EQ (
        largestDifference (readAudio (scratch.file ("a.wav")).samples, readAudio (scratch.file ("b.wav")).samples),
        0.0f);
}

TEST_F (Persistence, SetAppliesOnTopOfAState)
{
    const auto state = scratch.file ("song.state");
    ASSERT_EQ (
        run ({"render", path (in), path (scratch.file ("a.wav")), "--set", "drive=40", "--save-state", path (state)})
            .exitCode,
        0);
    const auto result = run (
        {"render", path (in), path (scratch.file ("b.wav")), "--state", path (state), "--set", "push=20", "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    // Drive can only come from the state and push from --set, so loading must come first and --set
    // must leave the other values alone.
    EXPECT_EQ ((double) json["settings"]["drive"], 40.0);
    EXPECT_EQ ((double) json["settings"]["push"], 20.0);
}

// The preset is saved under its cleaned-up name, listed, and loads back by that name in any case.
TEST_F (Persistence, UserPresetSavesListsAndLoads)
{
    // The outer spaces and the question mark go and the letters become capitals. Air is set on top
    // of PUNCHY, so the file has to hold the combined settings.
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
    const auto* presets = listedJson["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    // Ten built-in presets and the one just saved, which therefore stands at index 10.
    ASSERT_EQ (presets->size(), 11);
    EXPECT_EQ (presets->getReference (10)["name"].toString(), "NIGHT DRIVE");
    EXPECT_FALSE ((bool) presets->getReference (10)["builtIn"]);
    // A user preset has no program number. The entry must be void and not 0, which is the number
    // of a built-in row.
    EXPECT_TRUE (presets->getReference (10)["program"].isVoid());

    // Both options must reach the file, in a different case from the saved name.
    for (const auto& choice : {std::vector<std::string>{"--user-preset", "night drive"},
                               std::vector<std::string>{"--preset", "Night Drive"}})
    {
        std::vector<std::string> args{"render", path (in), path (scratch.file ("out.wav")), "--json"};
        args.insert (args.end(), choice.begin(), choice.end());
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        EXPECT_EQ (json["preset"].toString(), "NIGHT DRIVE");
        EXPECT_EQ ((double) json["settings"]["push"], 110.0);
        EXPECT_EQ ((double) json["settings"]["punch"], 40.0);
        EXPECT_EQ ((double) json["settings"]["air"], 2.5);
    }
}

// A preset file that cannot be read is refused with one line, not rendered as DEFAULT.
TEST_F (Persistence, BrokenUserPresetIsRefused)
{
    // Saving a real preset first creates the folder and gives a valid text to cut in half.
    ASSERT_EQ (run ({"save-preset", "GOOD", "--set", "push=130"}).exitCode, 0);
    // This path must agree with where save-preset writes; otherwise the text loaded next is empty
    // and the assertion stops the test.
    const auto folder = home.get().getChildFile ("Documents/Kestrow/Aurvel Presets");
    const auto good = folder.getChildFile ("GOOD.aurvel").loadFileAsString();
    ASSERT_TRUE (good.isNotEmpty());

    // No content at all, XML that breaks off in the middle, and well-formed XML with a foreign
    // root tag, which parses and can be refused only by looking at its content.
    const std::pair<const char*, juce::String> broken[] = {
        {"EMPTY", {}},
        {"CUT", good.substring (0, good.length() / 2)},
        {"FOREIGN", "<?xml version=\"1.0\"?>\n<SOMETHINGELSE><PARAM id=\"push\" value=\"10\"/></SOMETHINGELSE>\n"},
    };
    for (const auto& [name, text] : broken)
    {
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".aurvel").replaceWithText (text));
        const auto out = scratch.file (juce::String (name) + ".wav");
        const auto result = run ({"render", path (in), path (out), "--user-preset", name});
        EXPECT_NE (result.exitCode, 0) << name;
        EXPECT_NE (result.err.find (juce::String (name).toStdString() + ".aurvel"), std::string::npos) << result.err;
        // The first line break must be the last character. With an empty err both sides would be
        // npos and agree, but the check before this one has already failed then.
        EXPECT_EQ (result.err.find ('\n'), result.err.size() - 1) << result.err;
        // The refusal has to leave no output file behind.
        EXPECT_FALSE (out.exists()) << name;
    }
}

// Values a state or preset file holds out of range, or as text that is no number, are reported like --set's.
TEST_F (Persistence, StoredValuesOutOfRangeAreReported)
{
    // One tree serves both routes: copyXmlToBinary turns it into the state file, and its plain
    // text becomes the preset file.
    juce::XmlElement root ("AURVEL");
    // Drive is in range and must pass without a report, so three of these four values are
    // adjusted.
    for (const auto& [id, value] :
         {std::pair<const char*, const char*>{"push", "250"}, {"air", "loud"}, {"drive", "30"}, {"ceiling", "inf"}})
    {
        // The new element belongs to root, which deletes it.
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    const auto state = scratch.file ("odd.state");
    ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));

    const auto folder = home.get().getChildFile ("Documents/Kestrow/Aurvel Presets");
    // No save-preset has run in this test, so the folder has to be made before the file is
    // written.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("ODD.aurvel").replaceWithText (root.toString()));

    for (const auto& source :
         {std::vector<std::string>{"--state", path (state)}, std::vector<std::string>{"--user-preset", "ODD"}})
    {
        std::vector<std::string> args{"render", path (in), path (scratch.file ("out.wav")), "--json"};
        args.insert (args.end(), source.begin(), source.end());
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        EXPECT_EQ ((double) json["settings"]["push"], 200.0);
        EXPECT_EQ ((double) json["settings"]["drive"], 30.0);

        const auto* adjustments = json["adjustments"].getArray();
        ASSERT_NE (adjustments, nullptr);
        ASSERT_EQ (adjustments->size(), 3) << juce::JSON::toString (json["adjustments"]);
        // The order of the entries is part of the check: push, air, ceiling.
        EXPECT_EQ (adjustments->getReference (0)["id"].toString(), "push");
        EXPECT_TRUE (adjustments->getReference (0)["note"].toString().contains ("was clamped to 200"));
        EXPECT_EQ (adjustments->getReference (1)["id"].toString(), "air");
        EXPECT_TRUE (adjustments->getReference (1)["note"].toString().contains ("is not a number"));
        // The replacement value itself is left open; the settings and the report only have to
        // agree on it. The same holds for ceiling.
        EXPECT_EQ ((double) json["settings"]["air"], (double) adjustments->getReference (1)["applied"]);
        EXPECT_EQ (adjustments->getReference (2)["id"].toString(), "ceiling");
        EXPECT_EQ ((double) json["settings"]["ceiling"], (double) adjustments->getReference (2)["applied"]);
    }
}

TEST_F (Persistence, BuiltInPresetsComeFirstWithTheirProgramNumbers)
{
    const auto listed = run ({"presets", "--json"});
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    const auto listedJson = listed.json();
    const auto* presets = listedJson["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    // Nothing has been saved in this test's home folder, so the built-in presets are the whole
    // list.
    ASSERT_EQ (presets->size(), 10);
    // The position here is the program number, so moving or inserting a row would make --program
    // reach another preset.
    const char* names[] = {"DEFAULT", "STREAMING", "GENTLE", "LOUD",       "RAP LOUD",
                           "MAX",     "PUNCHY",    "WARM",   "BRIGHT AIR", "WIDE"};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (presets->getReference (i)["name"].toString(), juce::String (names[i]));
        EXPECT_EQ ((int) presets->getReference (i)["program"], i);
        EXPECT_TRUE ((bool) presets->getReference (i)["builtIn"]);
    }
}

} // namespace
} // namespace aurvel::cli::test
