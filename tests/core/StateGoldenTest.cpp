// Saved states kept as bytes: hosts' projects hold exactly these, so a change that breaks them fails here.
//
// state-v2.bin: written by this version's getStateInformation: BRIGHT AIR selected (program 8), every
// parameter then moved away from its default, the preset renamed "MY MIX", PUNCH and LIMIT locked.
// state-legacy-width.bin: the earlier version's state: no root attributes, no "wlow", and one "width"
// (80) where this version has "wlowmid", "whimid" and "whigh".
// state-v2-comma-locale.bin: state-v2.bin as an earlier build wrote it in a host that had set a comma
// locale: every value with a comma for its point ("5,90000057220459").

#include "CoreTestSupport.h"

#include <CommaLocale.h>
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

TEST (GoldenState, UnderACommaLocaleTheGoldenBytesAreSavedAndReadBack)
{
    test::CommaLocale comma;
    ASSERT_TRUE (comma.installed) << test::CommaLocale::name << " is not installed: scripts/setup generates it";
    ASSERT_EQ (juce::String (-1.5, 1), "-1,5") << "the comma locale is not in effect";

    AurvelProcessor fresh;
    fresh.setCurrentProgram (8);
    setEveryParameterAwayFromDefaults (fresh);
    fresh.setCurrentPresetName ("MY MIX");
    fresh.toggleTabLock (tabPunch);
    fresh.toggleTabLock (tabLimit);
    const auto golden = readFixture ("state-v2.bin");
    const auto saved = saveState (fresh);
    EXPECT_TRUE (saved == golden) << "saved:  " << stateText (saved) << "\ngolden: " << stateText (golden);

    AurvelProcessor loaded;
    loadState (loaded, golden);
    EXPECT_TRUE (sameValues (rawValues (loaded), awayFromDefaults));
}

TEST (GoldenState, AStateWrittenWithCommasByAnEarlierBuildLoadsItsValues)
{
    AurvelProcessor processor;
    loadState (processor, readFixture ("state-v2-comma-locale.bin"));
    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults));
    EXPECT_EQ (processor.getCurrentPresetName(), "MY MIX");

    // Saved again, it holds points, which any build reads.
    const auto text = stateText (saveState (processor));
    EXPECT_TRUE (text.contains ("value=\"5.900000572204590\"")) << text;
    EXPECT_FALSE (text.containsChar (',')) << text;
}

} // namespace
} // namespace aurvel
