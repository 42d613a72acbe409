// Programs picked at random, as a host's program menu would, and their names.

#include "BatteryHost.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace aurvel::battery
{
namespace
{

// Each built-in program's PUSH, the one value every row sets.
const std::map<juce::String, float> pushOfProgram = {
    {"DEFAULT", 100.0f}, {"STREAMING", 50.0f}, {"GENTLE", 30.0f}, {"LOUD", 130.0f},       {"RAP LOUD", 170.0f},
    {"MAX", 200.0f},     {"PUNCHY", 110.0f},   {"WARM", 100.0f},  {"BRIGHT AIR", 100.0f}, {"WIDE", 100.0f},
};

class Programs : public testing::TestWithParam<Format>
{
};

TEST_P (Programs, ListTheTenBuiltInNamesOnceEach)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    ASSERT_EQ (plugin->getNumPrograms(), 10);

    std::set<juce::String> names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
    {
        const auto name = plugin->getProgramName (i);
        EXPECT_EQ (pushOfProgram.count (name), 1u) << "program " << i << " is named '" << name << "'";
        names.insert (name);
    }
    EXPECT_EQ (names.size(), 10u);

    // Hosts ask for names outside the list too; any answer will do as long as nothing breaks.
    for (int index : {-1, 10, 11, 1000, std::numeric_limits<int>::min()})
        plugin->getProgramName (index);
}

TEST_P (Programs, RandomProgramsApplyTheirRowAndReportTheirIndex)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 48000.0, 512);
    auto* push = findParameter (*plugin, "Push");
    ASSERT_NE (push, nullptr);

    std::mt19937 random (20240611u);
    std::uniform_int_distribution<int> pick (1, plugin->getNumPrograms() - 1);
    int index = plugin->getCurrentProgram();
    for (int round = 0; round < 30; ++round)
    {
        // A VST3 host's program is a parameter, so choosing the program already set is no change at all.
        index = (index + pick (random)) % plugin->getNumPrograms();
        const auto name = plugin->getProgramName (index);
        SCOPED_TRACE ("round " + std::to_string (round) + ", program " + std::to_string (index) + " '" +
                      name.toStdString() + "'");
        ASSERT_EQ (pushOfProgram.count (name), 1u);

        // No row has PUSH at 1 %, so the row's own value shows that this program was applied.
        push->setValueNotifyingHost (push->getValueForText ("1"));
        plugin->setCurrentProgram (index);
        const float expected = pushOfProgram.at (name) / 200.0f;
        EXPECT_TRUE (pumpWhileProcessingUntil (
            *plugin, [&] { return std::abs (push->getValue() - expected) < 1e-4f; }, 3000))
            << "PUSH is " << push->getCurrentValueAsText() << ", the row has " << pushOfProgram.at (name);
        EXPECT_EQ (plugin->getCurrentProgram(), index);
        EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), name);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Programs, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
