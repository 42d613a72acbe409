// The host's saved state: random settings saved and restored come back as the very same bytes,
// and blocks that are not a state leave everything as it was.

#include "BatteryHost.h"
#include "StateSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace aurvel::battery
{
namespace
{

std::string firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const size_t common = std::min (a.getSize(), b.getSize());
    size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string (a.getSize()) + " and " + std::to_string (b.getSize()) +
           ", first difference at byte " + std::to_string (i);
}

class State : public testing::TestWithParam<Format>
{
};

TEST_P (State, RandomSettingsSavedAndRestoredGiveTheSameBytes)
{
    for (std::uint32_t round = 0; round < 8; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto saved = openPlugin (GetParam());
        ASSERT_TRUE (saved);
        prepare (*saved, 48000.0, 256);
        randomiseSettings (*saved, 1000u + round);
        const auto state = saveState (*saved);
        ASSERT_GT (state.getSize(), 0u);

        auto restored = openPlugin (GetParam());
        ASSERT_TRUE (restored);
        prepare (*restored, 44100.0, 512);
        restoreState (*restored, state);
        const auto again = saveState (*restored);
        EXPECT_TRUE (again == state) << "a restored instance saves another state: " << firstDifference (state, again);

        const auto before = productParameters (*saved);
        const auto after = productParameters (*restored);
        ASSERT_EQ (before.size(), after.size());
        for (int i = 0; i < before.size(); ++i)
            // A host may keep the value it sent rather than the one the plug-in snapped to its step.
            EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), normalisedStepOf (*before[i]))
                << before[i]->getName (1024);
        // An LV2 host's current program is its own note of the preset it last loaded, not the plug-in's.
        if (GetParam() == Format::vst3)
            EXPECT_EQ (restored->getCurrentProgram(), saved->getCurrentProgram());

        // The same state restored into the instance that made it changes nothing either.
        restoreState (*saved, state);
        const auto same = saveState (*saved);
        EXPECT_TRUE (same == state) << firstDifference (state, same);
    }
}

TEST_P (State, BlocksThatAreNoStateChangeNothing)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 48000.0, 256);
    randomiseSettings (*plugin, 7u);
    const auto state = saveState (*plugin);

    std::mt19937 random (3u);
    std::vector<juce::MemoryBlock> junk;
    junk.emplace_back();
    for (size_t length : {(size_t) 1, (size_t) 7, (size_t) 8, (size_t) 64, (size_t) 4096})
    {
        juce::MemoryBlock block (length);
        for (size_t i = 0; i < length; ++i)
            block[i] = (char) random();
        junk.push_back (block);
    }
    for (size_t cut : {state.getSize() / 4, state.getSize() / 2, state.getSize() - 1})
        junk.emplace_back (state.getData(), cut);

    for (size_t i = 0; i < junk.size(); ++i)
    {
        SCOPED_TRACE ("block " + std::to_string (i) + " of " + std::to_string (junk[i].getSize()) + " bytes");
        plugin->setStateInformation (junk[i].getData(), (int) junk[i].getSize());
        pumpWhileProcessingUntil (
            *plugin, [] { return false; }, 50);
        const auto after = saveState (*plugin);
        EXPECT_TRUE (after == state) << firstDifference (state, after);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, State, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
