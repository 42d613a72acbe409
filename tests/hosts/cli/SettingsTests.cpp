// What render runs with: --preset / --program pick a built-in row, --set writes raw values through
// the parameters (which clamp and round), and the report and JSON say what was used.

#include "CliTestSupport.h"

#include <FactoryPreset.h>
#include <Parameters.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Runs the render command on a short stereo file and checks, from its exit code and its JSON or
// text output, which settings it used. The fixture writes the input before a test starts and holds
// the paths, and its helper turns extra options into a full command line. The table-driven tests
// derive from the same fixture and take an assignment and its expected result from a row. The
// rendered audio itself is not read back.
class RenderSettings : public ::testing::Test
{
protected:
    void SetUp() override { writeWav (in, makeTestSignal (2, 9600, 48000.0), 48000.0); }

    CliResult render (std::vector<std::string> extra, bool json = true)
    {
        std::vector<std::string> args{"render", path (in), path (out)};
        args.insert (args.end(), extra.begin(), extra.end());
        if (json)
            args.push_back ("--json");
        return runCli (args);
    }

    // Declared ahead of the two files because members are initialised in this order and both paths
    // come from it.
    ScratchFolder scratch;
    juce::File in = scratch.file ("in.wav");
    juce::File out = scratch.file ("out.wav");
};

struct SetCase
{
    const char* name;
    const char* assignment;
    const char* id;
    double applied;
    bool reported; // whether the parameter had to change the value
};

class RenderSet : public RenderSettings, public ::testing::WithParamInterface<SetCase>
{
};

TEST_P (RenderSet, AppliesAndReportsAdjustments)
{
    const auto& c = GetParam();
    const auto result = render ({"--set", c.assignment});
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto json = result.json();
    EXPECT_NEAR ((double) json["settings"][c.id], c.applied, 1e-4);

    const auto* adjustments = json["adjustments"].getArray();
    // The list must be there even when nothing was adjusted: a missing property is not an array
    // and gives null here.
    ASSERT_NE (adjustments, nullptr);
    EXPECT_EQ (adjustments->size(), c.reported ? 1 : 0);
    // A failed size check above lets the test go on, so this guard keeps an empty list from being
    // indexed.
    if (c.reported && adjustments->size() == 1)
    {
        EXPECT_EQ (adjustments->getReference (0)["id"].toString(), juce::String (c.id));
        EXPECT_NEAR ((double) adjustments->getReference (0)["applied"], c.applied, 1e-4);
    }
}

// Choices are compared by index, and turning a name or a loudness into an index is no adjustment:
// target=-11 gives 1 and is not reported, while glue=7 is cut to 3 and is. A plain target=1 is
// taken as the index.
const SetCase setCases[] = {
    {"pushInRange", "push=150", "push", 150.0, false},
    {"pushAboveRange", "push=250", "push", 200.0, true},
    {"pushBelowRange", "push=-10", "push", 0.0, true},
    {"lowWidthStopsAt100", "wlow=150", "wlow", 100.0, true},
    {"otherWidthsReach150", "whigh=150", "whigh", 150.0, false},
    {"eqRoundsToItsStep", "low=0.04", "low", 0.0, true},
    {"glueByName", "glue=Tight", "glue", 3.0, false},
    {"glueByNameInAnyCase", "glue=light", "glue", 1.0, false},
    {"glueByIndex", "glue=3", "glue", 3.0, false},
    {"glueIndexClamped", "glue=7", "glue", 3.0, true},
    {"limitPeak", "limit=Peak", "limit", 1.0, false},
    {"limitTruePeak", "limit=True Peak", "limit", 0.0, false},
    {"targetByFirstWord", "target=Rap", "target", 2.0, false},
    {"targetByLoudness", "target=-11", "target", 1.0, false},
    {"targetByLoudnessWithDecimals", "target=-8.0", "target", 2.0, false},
    {"targetByWholeName", "target=Streaming -14", "target", 0.0, false},
    {"targetByIndex", "target=1", "target", 1.0, false},
    {"ceilingClamped", "ceiling=1", "ceiling", 0.0, true},
};

// The row's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (Cases, RenderSet, ::testing::ValuesIn (setCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RenderSettings, ClampingIsSaidInTheReport)
{
    const auto result = render ({"--set", "push=250"}, false);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("push 250 was clamped to 200"), std::string::npos) << result.out;
}

// The preset applies first and --set on top of it; a name and a number reach the same row.
TEST_F (RenderSettings, PresetOrProgramThenValues)
{
    const auto& rapLoud = getFactoryPresets()[4];
    for (const auto& choice :
         {std::vector<std::string>{"--preset", "rap loud"}, std::vector<std::string>{"--program", "4"}})
    {
        auto args = choice;
        args.insert (args.end(), {"--set", "mix=50"});
        const auto result = render (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto json = result.json();
        EXPECT_EQ (json["preset"].toString(), rapLoud.name);
        EXPECT_TRUE ((bool) json["modified"]);
        for (int i = 0; i < numParameters; ++i)
        {
            // Checking the whole row shows that --set changed mix alone and left the preset's
            // other values standing.
            const double expected = i == pMix ? 50.0 : rapLoud.values[(size_t) i];
            EXPECT_NEAR ((double) json["settings"][parameterIds[(size_t) i]], expected, 1e-4)
                << parameterIds[(size_t) i];
        }
    }
}

TEST_F (RenderSettings, JsonHasEveryFigure)
{
    const auto result = render ({});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();

    // A missing key would read as 0 once cast, so its type is tested before the values below.
    for (const char* key : {"latencySamples", "sampleRate", "channels", "seconds", "realtimeFactor", "inputLufs",
                            "outputLufs", "outputSamplePeakDb", "outputTruePeakDb", "maxLimiterReductionDb"})
        EXPECT_TRUE (json[key].isDouble() || json[key].isInt() || json[key].isInt64()) << key;

    EXPECT_EQ ((int) json["latencySamples"], 88);
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);
    EXPECT_EQ ((int) json["channels"], 2);
    // The fixture's 9600 frames at 48000 Hz last 0.2 s.
    EXPECT_NEAR ((double) json["seconds"], 0.2, 1e-9);
    // Speed depends on the machine, so only its sign is checked.
    EXPECT_GT ((double) json["realtimeFactor"], 0.0);
    EXPECT_EQ (json["preset"].toString(), "DEFAULT");
    EXPECT_FALSE ((bool) json["modified"]);

    auto* settings = json["settings"].getDynamicObject();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getProperties().size(), numParameters);
}

} // namespace
} // namespace aurvel::cli::test
