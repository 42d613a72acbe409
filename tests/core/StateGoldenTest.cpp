// Saved states kept as bytes: hosts' projects hold exactly these, so a change that breaks them fails here.
//
// state-v2.bin: written by this version's getStateInformation: BRIGHT AIR selected (program 8), every
// parameter then moved away from its default, the preset renamed "MY MIX", PUNCH and LIMIT locked.
// state-legacy-width.bin: the earlier version's state: no root attributes, no "wlow", and one "width"
// (80) where this version has "wlowmid", "whimid" and "whigh".

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

juce::MemoryBlock readFixture (const char* name)
{
    juce::MemoryBlock block;
    const auto file = juce::File (AURVEL_CORE_FIXTURES).getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

TEST (GoldenState, CurrentFormatLoadsItsValuesNameProgramAndLocks)
{
    AurvelProcessor processor;
    loadState (processor, readFixture ("state-v2.bin"));

    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults));
    EXPECT_EQ (processor.getCurrentPresetName(), "MY MIX");
    EXPECT_EQ (processor.getCurrentProgram(), 8);
    EXPECT_EQ (processor.getTabLocks(), (1 << tabPunch) | (1 << tabLimit));
    EXPECT_FALSE (processor.isModifiedSincePreset());
}

TEST (GoldenState, CurrentFormatSavesBackByteForByte)
{
    const auto golden = readFixture ("state-v2.bin");
    AurvelProcessor processor;
    loadState (processor, golden);

    const auto saved = saveState (processor);
    EXPECT_TRUE (saved == golden) << "saved:  " << stateText (saved) << "\ngolden: " << stateText (golden);
}

TEST (GoldenState, TheSameSettingsMadeFreshSaveTheGoldenBytes)
{
    AurvelProcessor processor;
    processor.setCurrentProgram (8);
    setEveryParameterAwayFromDefaults (processor);
    processor.setCurrentPresetName ("MY MIX");
    processor.toggleTabLock (tabPunch);
    processor.toggleTabLock (tabLimit);

    const auto saved = saveState (processor);
    const auto golden = readFixture ("state-v2.bin");
    EXPECT_TRUE (saved == golden) << "saved:  " << stateText (saved) << "\ngolden: " << stateText (golden);
}

TEST (GoldenState, LegacyWidthStateLoadsIntoTheSplitBands)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    loadState (processor, readFixture ("state-legacy-width.bin"));

    const std::array<float, numParameters> expected{120.0f, 1.5f,  0.0f,  -0.5f, 0.5f,  -1.0f, 20.0f, 1.0f, 0.0f,
                                                    80.0f,  80.0f, 80.0f, -0.5f, 15.0f, 0.0f,  90.0f, 1.0f};
    EXPECT_TRUE (sameValues (rawValues (processor), expected));
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getTabLocks(), 0);
    EXPECT_FALSE (processor.isModifiedSincePreset());
}

TEST (GoldenState, AConvertedLegacyStateSavesInTheCurrentFormatAndStaysPut)
{
    AurvelProcessor first;
    loadState (first, readFixture ("state-legacy-width.bin"));
    const auto converted = saveState (first);

    const auto text = stateText (converted);
    EXPECT_TRUE (text.contains ("<AURVEL preset=\"DEFAULT\" program=\"0\" locks=\"0\">")) << text;
    for (const auto* id : parameterIds)
        EXPECT_TRUE (text.contains ("id=\"" + juce::String (id) + "\"")) << id;

    AurvelProcessor second;
    loadState (second, converted);
    EXPECT_TRUE (sameValues (rawValues (second), rawValues (first)));
    EXPECT_TRUE (saveState (second) == converted);
}

} // namespace
} // namespace aurvel
