// The one parameter table: the settings each parameter feeds, the defaults and the ranges the chain
// derives from it, the tabs and the loudness targets.

#include "ParameterTable.h"

#include <SettingsFields.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace aurvel
{
namespace
{
using testing::sameSettings;
using testing::settingsFields;

// Gives the raw defaults in table order, so a test can change one entry by its ParameterIndex and
// leave the rest alone.
std::array<float, numParameters> defaultRawValues()
{
    std::array<float, numParameters> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parameterTable()[i].defaultValue;
    return values;
}

TEST (ParameterTable, IdentifiersAreUniqueAndEveryDefaultLiesOnItsRange)
{
    std::set<std::string> ids;
    for (const auto& d : parameterTable())
    {
        SCOPED_TRACE (d.id);
        EXPECT_TRUE (ids.insert (d.id).second);
        // The insert above has just grown the set, so its size minus one is this row's position,
        // which ties the order of parameterIds to the table's. A duplicate would not grow it, and
        // the position would lag from there on.
        EXPECT_STREQ (parameterIds[ids.size() - 1], d.id);
        EXPECT_LT (d.minimum, d.maximum);
        EXPECT_GT (d.step, 0.0f);
        EXPECT_GE (d.defaultValue, d.minimum);
        EXPECT_LE (d.defaultValue, d.maximum);
        EXPECT_GT (d.unitScale, 0.0f);
        EXPECT_STRNE (d.editorLabel, "");
        if (d.isChoice)
        {
            // A choice's raw value is the index of the chosen entry, so it runs from 0 to the
            // count minus one and is not scaled: four choices give 0 to 3.
            EXPECT_EQ (d.minimum, 0.0f);
            EXPECT_EQ (d.maximum, (float) (d.choices.size() - 1));
            EXPECT_EQ (d.unitScale, 1.0f);
        }
        else
        {
            EXPECT_EQ (d.choices.size(), 0);
        }
    }
}

TEST (ParameterTable, EveryParameterButTheTargetFeedsAFieldOfItsOwn)
{
    std::set<std::string> fed;
    for (const auto& d : parameterTable())
    {
        SCOPED_TRACE (d.id);
        // Choices and the target must leave the number pointer null. The target is recognised by
        // its address, so the loop has to take the rows by reference; a copy would never compare
        // equal.
        EXPECT_EQ (d.feeds.number != nullptr, !d.isChoice && &d != &parameterTable()[pTarget]);

        // A value away from the default, on the range, shows which field the parameter feeds.
        const float away = d.defaultValue == d.maximum ? d.minimum : d.maximum;
        const ChainSettings defaults;
        ChainSettings changed;
        // Just one raw value is applied to a default record, so whatever differs afterwards was
        // moved by this parameter. The mix, whose default is its maximum, goes to its minimum,
        // since its maximum would move nothing.
        applyRawValue (changed, d, away);

        std::vector<std::string> moved;
        for (const auto& field : settingsFields)
            if (field.read (changed) != field.read (defaults))
                moved.push_back (field.name);

        if (&d == &parameterTable()[pTarget])
        {
            EXPECT_TRUE (moved.empty());
            continue;
        }
        // Stops the test on an empty list, on which front() would be undefined.
        ASSERT_EQ (moved.size(), 1u);
        EXPECT_TRUE (fed.insert (moved.front()).second) << moved.front() << " is fed twice";
    }
    // All sixteen fields but hearMode.
    EXPECT_EQ (fed.size(), std::size (settingsFields) - 1);
}

TEST (ParameterTable, DefaultSettingsAreTheParameterDefaultsInTheChainsUnits)
{
    ChainSettings expected;
    expected.push = 1.0f;
    expected.eqLow = expected.eqLowMid = expected.eqMid = expected.eqPresence = expected.eqAir = 0.0f;
    expected.punch = 0.0f;
    expected.glueMode = 2;
    expected.widthLow = 0.0f;
    expected.widthLowMid = expected.widthHighMid = expected.widthHigh = 1.0f;
    expected.ceilingDb = -1.0f;
    expected.drive = 0.0f;
    expected.truePeak = true;
    expected.mix = 1.0f;
    expected.hearMode = Processed;

    // Written field by field rather than compared with a default record, which is what is tested.
    const ChainSettings defaults;
    for (const auto& field : settingsFields)
        EXPECT_EQ (field.read (defaults), field.read (expected)) << field.name;
    // Goes through the table as well: its raw defaults, scaled or rounded into a record, must
    // equal the default-constructed one, so the two cannot drift apart unnoticed.
    EXPECT_TRUE (sameSettings (settingsFromRawValues (defaultRawValues(), Processed), defaults));

    // Bypass: the same, with PUSH at zero.
    expected.push = 0.0f;
    EXPECT_TRUE (sameSettings (ChainSettings::neutral(), expected));
}

TEST (ParameterTable, RawValuesReachTheirFieldsScaledOrRounded)
{
    struct RawCase
    {
        ParameterIndex index;
        float raw;
        SettingsField field;
        double expected;
    };
    // Expected numbers are divided as floats and only then widened: 37.0f / 100.0f is the float
    // nearest 0.37, which differs from the double 0.37, and the comparison is exact. Choices round
    // to an index, so 2.6 gives glue mode 3; for the limit, 0.4 rounds to the first choice, where
    // truePeak is true, and 1 makes it false.
    const RawCase cases[] = {
        {pPush, 150.0f, &ChainSettings::push, (double) (150.0f / 100.0f)},
        {pPush, 37.0f, &ChainSettings::push, (double) (37.0f / 100.0f)},
        {pLow, 1.7f, &ChainSettings::eqLow, (double) 1.7f},
        {pLowMid, -2.3f, &ChainSettings::eqLowMid, (double) -2.3f},
        {pMid, 0.4f, &ChainSettings::eqMid, (double) 0.4f},
        {pPresence, -6.0f, &ChainSettings::eqPresence, -6.0},
        {pAir, 5.9f, &ChainSettings::eqAir, (double) 5.9f},
        {pPunch, -40.0f, &ChainSettings::punch, (double) (-40.0f / 100.0f)},
        {pGlue, 2.6f, &ChainSettings::glueMode, 3.0},
        {pGlue, 0.5f, &ChainSettings::glueMode, 0.0}, // ties go to the even index
        {pGlue, 1.5f, &ChainSettings::glueMode, 2.0},
        {pWidthLow, 40.0f, &ChainSettings::widthLow, (double) (40.0f / 100.0f)},
        {pWidthLowMid, 150.0f, &ChainSettings::widthLowMid, 1.5},
        {pWidthHighMid, 112.0f, &ChainSettings::widthHighMid, (double) (112.0f / 100.0f)},
        {pWidthHigh, 3.0f, &ChainSettings::widthHigh, (double) (3.0f / 100.0f)},
        {pCeiling, -2.5f, &ChainSettings::ceilingDb, -2.5},
        {pDrive, 30.0f, &ChainSettings::drive, (double) (30.0f / 100.0f)},
        {pLimit, 1.0f, &ChainSettings::truePeak, 0.0},
        {pLimit, 0.4f, &ChainSettings::truePeak, 1.0},
        {pMix, 80.0f, &ChainSettings::mix, (double) (80.0f / 100.0f)},
    };

    // The field a case names, written out here rather than taken from the table, which is what is tested.
    const auto sameMember = [] (const SettingsField& a, const SettingsField& b)
    { return a.number == b.number && a.choice == b.choice && a.isFirstChoice == b.isFirstChoice; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (parameterIds[(std::size_t) c.index]) + " = " + std::to_string (c.raw));
        // Starts from fresh defaults for each case, so that the loop below can demand that every
        // field but the named one still has its default.
        auto raw = defaultRawValues();
        raw[(std::size_t) c.index] = c.raw;
        const auto settings = settingsFromRawValues (raw, Processed);
        const ChainSettings defaults;

        // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        EXPECT_EQ ((testing::NamedSettingsField{"expected", c.field}.read (settings)), c.expected);
        for (const auto& field : settingsFields)
            if (!sameMember (field.field, c.field))
                EXPECT_EQ (field.read (settings), field.read (defaults)) << field.name;
    }
}

TEST (ParameterTable, TheTargetAndTheHearModeLeaveEveryParameterFieldAlone)
{
    auto raw = defaultRawValues();
    raw[pTarget] = 2.0f;
    auto expected = ChainSettings();
    expected.hearMode = SameLoud;
    EXPECT_TRUE (sameSettings (settingsFromRawValues (raw, SameLoud), expected));
}

TEST (ParameterTable, SettingRangesAreTheParameterRangesInTheChainsUnits)
{
    struct RangeCase
    {
        ParameterIndex index;
        float lowest, highest;
    };
    // The bounds are in the chain's units: raw values scaled by 100 become fractions, so PUSH ends
    // at 2 and the punch runs from -1 to 1, while the equaliser, the ceiling and the glue index
    // keep their raw numbers. The lowest width band stops at 1, the other two listed at 1.5.
    const RangeCase cases[] = {
        {pPush, 0.0f, 2.0f},     {pLow, -6.0f, 6.0f},     {pAir, -6.0f, 6.0f},        {pPunch, -1.0f, 1.0f},
        {pGlue, 0.0f, 3.0f},     {pWidthLow, 0.0f, 1.0f}, {pWidthLowMid, 0.0f, 1.5f}, {pWidthHigh, 0.0f, 1.5f},
        {pCeiling, -3.0f, 0.0f}, {pDrive, 0.0f, 1.0f},    {pMix, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        const auto range = settingRange (c.index);
        EXPECT_EQ (range.lowest, c.lowest) << parameterIds[(std::size_t) c.index];
        EXPECT_EQ (range.highest, c.highest) << parameterIds[(std::size_t) c.index];
    }
}

TEST (ParameterTable, EachTabOwnsItsControlsAndPicksKeepTheFinishAndTheTarget)
{
    // In the order of ParameterIndex, so a new parameter needs an entry at its own place here; the
    // first and the last parameter belong to no tab.
    const int expectedTabs[numParameters] = {noTab,    tabEq,    tabEq,    tabEq,    tabEq,    tabEq,
                                             tabPunch, tabGlue,  tabWidth, tabWidth, tabWidth, tabWidth,
                                             tabLimit, tabLimit, tabLimit, tabLimit, noTab};
    const std::set<int> keptByPicks{pCeiling, pLimit, pMix, pTarget};
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (tabOwningParameter (i), expectedTabs[i]) << parameterIds[(std::size_t) i];
        EXPECT_EQ (parameterTable()[(std::size_t) i].pickKeepsIt, keptByPicks.count (i) == 1)
            << parameterIds[(std::size_t) i];
    }
    // An index just below or just past the table must answer noTab.
    EXPECT_EQ (tabOwningParameter (-1), noTab);
    EXPECT_EQ (tabOwningParameter (numParameters), noTab);
}

TEST (LoudnessTargets, TheTargetChoiceTruncatesAndStaysInsideTheTable)
{
    // Unlike the glue choice, which rounds, the target truncates towards zero and is then held
    // inside the table: 1.9 gives entry 1 and so -11, -0.5 gives entry 0, and 7 stops at the last
    // entry, -8.
    const std::pair<float, double> cases[] = {{0.0f, -14.0},  {1.0f, -11.0}, {2.0f, -8.0},  {1.9f, -11.0},
                                              {-1.0f, -14.0}, {7.0f, -8.0},  {-0.5f, -14.0}};
    for (const auto& [raw, lufs] : cases)
        EXPECT_EQ (targetLufsForChoice (raw), lufs) << raw;

    EXPECT_EQ (findLoudnessTarget (-11.0), 1);
    EXPECT_EQ (findLoudnessTarget (-12.0), -1);
    // The choice index doubles as the index into loudnessTargets, so both lists need the same
    // order, or a listed text would select another target's level.
    for (std::size_t i = 0; i < loudnessTargets.size(); ++i)
        EXPECT_STREQ (parameterTable()[pTarget].choices.begin()[i], loudnessTargets[i].choiceText);
}

} // namespace
} // namespace aurvel
