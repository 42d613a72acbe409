// Built-in presets and host programs: the rows, the tab locks, program calls from any thread,
// and the modified mark.

#include "CoreTestSupport.h"
#include "ProcessorAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

// Built from the processor's own parameter table, so the preset rows below need to state just what
// they change. The literal defaults are checked elsewhere, against a table written by hand.
std::array<float, numParameters> defaults()
{
    std::array<float, numParameters> values{};
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = parameterTable()[(size_t) i].defaultValue;
    return values;
}

// A preset as a name plus its differences from the defaults, keyed by parameter index; rowValues
// turns it into a full set of values.
struct ExpectedRow
{
    const char* name;
    std::map<int, float> differences;
};

// Push appears in all the rows, even where it equals the default 100. The test that locks all tabs
// looks it up with at(), which throws if the key is missing, so a new row must name push too. The
// position in the table is the host's program number.
const ExpectedRow expectedRows[] = {
    {"DEFAULT", {{pPush, 100}}},
    {"STREAMING", {{pPush, 50}}},
    {"GENTLE", {{pPush, 30}, {pGlue, 1}}},
    {"LOUD", {{pPush, 130}}},
    {"RAP LOUD", {{pPush, 170}, {pGlue, 3}, {pDrive, 20}}},
    {"MAX", {{pPush, 200}}},
    {"PUNCHY", {{pPush, 110}, {pPunch, 40}, {pGlue, 1}}},
    {"WARM", {{pPush, 100}, {pLow, 1.5f}, {pAir, -1.0f}}},
    {"BRIGHT AIR", {{pPush, 100}, {pAir, 2.0f}, {pPresence, 0.5f}}},
    {"WIDE", {{pPush, 100}, {pWidthLowMid, 115}, {pWidthHighMid, 125}, {pWidthHigh, 130}}},
};

// Starts from the defaults and overwrites the listed entries: GENTLE gives push 30 and glue 1,
// with the rest at default.
std::array<float, numParameters> rowValues (const ExpectedRow& row)
{
    auto values = defaults();
    for (const auto& [index, value] : row.differences)
        values[(size_t) index] = value;
    return values;
}

TEST (BuiltInPresets, TenRowsInProgramOrderWithTheirValues)
{
    const auto& presets = getFactoryPresets();
    // The sizes have to agree before the loop indexes both tables with the same i.
    ASSERT_EQ (presets.size(), std::size (expectedRows));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (expectedRows[i].name);
        EXPECT_EQ (presets[i].name, expectedRows[i].name);
        EXPECT_TRUE (presets[i].description.isNotEmpty());
        const auto expected = rowValues (expectedRows[i]);
        for (int k = 0; k < numParameters; ++k)
            EXPECT_FLOAT_EQ (presets[i].values[(size_t) k], expected[(size_t) k]) << parameterIds[(size_t) k];
    }
}

TEST (BuiltInPresets, EveryProgramAppliedFromOtherSettingsLandsOnItsRowButKeepsTheTarget)
{
    for (int program = 0; program < 10; ++program)
    {
        SCOPED_TRACE (expectedRows[program].name);
        AurvelProcessor processor;
        // From defaults, a parameter that the program failed to write could pass unnoticed.
        // Starting away from them, each one has to be written to match its row.
        setEveryParameterAwayFromDefaults (processor);

        processor.setCurrentProgram (program);

        auto expected = rowValues (expectedRows[program]);
        // A program leaves the target alone, so the expected value is the one set before the
        // program was chosen.
        expected[pTarget] = awayFromDefaults[pTarget];
        const auto values = rawValues (processor);
        for (int k = 0; k < numParameters; ++k)
            EXPECT_FLOAT_EQ (values[(size_t) k], expected[(size_t) k]) << parameterIds[(size_t) k];
        EXPECT_EQ (processor.getCurrentPresetName(), expectedRows[program].name);
        EXPECT_EQ (processor.getCurrentProgram(), program);
        // The target still differs from the row here, yet the mark stays off, as it does not count
        // towards a modification.
        EXPECT_FALSE (processor.isModifiedSincePreset());
    }
}

TEST (BuiltInPresets, RapLoudFromDefaultsSetsPushGlueAndDriveOnly)
{
    AurvelProcessor processor;
    processor.setCurrentProgram (4);

    EXPECT_EQ (raw (processor, pPush), 170.0f);
    EXPECT_EQ (processor.getParameters()[pGlue]->getCurrentValueAsText(), "Tight");
    EXPECT_EQ (raw (processor, pDrive), 20.0f);
    const auto values = rawValues (processor);
    const auto base = defaults();
    // The three parameters the preset names are left out; the others must equal the defaults
    // exactly.
    for (int k = 0; k < numParameters; ++k)
        if (k != pPush && k != pGlue && k != pDrive)
            EXPECT_EQ (values[(size_t) k], base[(size_t) k]) << parameterIds[(size_t) k];
    EXPECT_EQ (processor.getCurrentPresetName(), "RAP LOUD");
    EXPECT_FALSE (processor.isModifiedSincePreset());
}

// Starting with all values away from the defaults, a program should move the parameters outside
// the locked tab to its row and leave those inside where they were. Push belongs to no tab, so it
// follows the preset in all cases.
TEST (TabLocks, ALockedTabKeepsItsValuesWhilePushAlwaysFollowsThePreset)
{
    struct LockCase
    {
        const char* what;
        int lockedTab;
        int program;
        // The parameters the locked tab holds, listed by hand so that moving one to another tab is
        // caught.
        std::vector<int> kept;
    };
    // The programs are picked so that they would change something in the locked tab: WARM sets low
    // and air, GENTLE sets glue to 1, RAP LOUD sets drive to 20.
    const LockCase cases[] = {
        {"EQ locked, WARM", tabEq, 7, {pLow, pLowMid, pMid, pPresence, pAir}},
        {"WIDTH locked, WIDE", tabWidth, 9, {pWidthLow, pWidthLowMid, pWidthHighMid, pWidthHigh}},
        {"PUNCH locked, PUNCHY", tabPunch, 6, {pPunch}},
        {"GLUE locked, GENTLE", tabGlue, 2, {pGlue}},
        {"LIMIT locked, RAP LOUD", tabLimit, 4, {pCeiling, pDrive, pLimit, pMix}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AurvelProcessor processor;
        setEveryParameterAwayFromDefaults (processor);
        processor.toggleTabLock (c.lockedTab);

        processor.setCurrentProgram (c.program);

        auto expected = rowValues (expectedRows[c.program]);
        expected[pTarget] = awayFromDefaults[pTarget];
        // With WIDTH locked, WIDE would set the low-mid width to 115, but the earlier value is
        // expected in its place.
        for (const int index : c.kept)
            expected[(size_t) index] = awayFromDefaults[(size_t) index];
        const auto values = rawValues (processor);
        for (int k = 0; k < numParameters; ++k)
            EXPECT_FLOAT_EQ (values[(size_t) k], expected[(size_t) k]) << parameterIds[(size_t) k];
        EXPECT_EQ (processor.getCurrentPresetName(), expectedRows[c.program].name);
    }
}

TEST (TabLocks, WithEveryTabLockedOnlyPushChanges)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    for (int tab = 0; tab < numTabs; ++tab)
        processor.toggleTabLock (tab);
    // Five tabs with one bit each: 1 + 2 + 4 + 8 + 16 = 31.
    ASSERT_EQ (processor.getTabLocks(), 31);

    for (int program = 0; program < 10; ++program)
    {
        processor.setCurrentProgram (program);
        // Copied anew for each program. Comparing with the starting values also proves that no
        // earlier program in the loop left a change behind.
        auto expected = awayFromDefaults;
        expected[pPush] = expectedRows[program].differences.at (pPush);
        EXPECT_TRUE (sameValues (rawValues (processor), expected)) << expectedRows[program].name;
    }
}

TEST (TabLocks, UnlockingLetsTheNextPresetApplyTheTab)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    processor.toggleTabLock (tabEq);
    processor.setCurrentProgram (7);
    EXPECT_FLOAT_EQ (raw (processor, pLow), awayFromDefaults[pLow]);

    processor.toggleTabLock (tabEq);
    // The same program is chosen again and still applies its row, as no restore came before it.
    // Mid is not among WARM's differences, so it returns to its default 0.
    processor.setCurrentProgram (7);
    EXPECT_FLOAT_EQ (raw (processor, pLow), 1.5f);
    EXPECT_FLOAT_EQ (raw (processor, pAir), -1.0f);
    EXPECT_FLOAT_EQ (raw (processor, pMid), 0.0f);
}

TEST (TabLocks, ToggleFlipsOneBitAndTellsTheHostThatNonParameterStateChanged)
{
    // Counts processor-wide notices and ignores parameter changes, so a toggle cannot be mistaken
    // for an edited value.
    struct ChangeRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            ++changes;
            // Once true it stays true, so a later notice of another kind cannot erase it.
            nonParameterState = nonParameterState || details.nonParameterStateChanged;
        }
        int changes = 0;
        bool nonParameterState = false;
    };

    AurvelProcessor processor;
    ChangeRecorder recorder;
    processor.addListener (&recorder);

    processor.toggleTabLock (tabWidth);
    EXPECT_EQ (processor.getTabLocks(), 1 << tabWidth);
    // One toggle, one notice.
    EXPECT_EQ (recorder.changes, 1);
    EXPECT_TRUE (recorder.nonParameterState);

    // The limit bit goes on and the width bit goes off, so the limit bit alone remains. Writing
    // the whole mask at either step would lose the other tab's bit.
    processor.toggleTabLock (tabLimit);
    processor.toggleTabLock (tabWidth);
    EXPECT_EQ (processor.getTabLocks(), 1 << tabLimit);

    // Indices below, just past and far past the tabs must change nothing. Shifting by -1 is
    // undefined in C++, so the index has to be checked before it becomes a bit.
    for (const int outside : {-1, (int) numTabs, 31})
        processor.toggleTabLock (outside);
    EXPECT_EQ (processor.getTabLocks(), 1 << tabLimit);

    // The processor holds a plain pointer to the recorder, which is declared later and so
    // destroyed first; removing it keeps that pointer from outliving its object.
    processor.removeListener (&recorder);
}

TEST (HostPrograms, NamesAndSelectionClampTheIndex)
{
    AurvelProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 10);
    EXPECT_EQ (processor.getProgramName (-3), "DEFAULT");
    EXPECT_EQ (processor.getProgramName (42), "WIDE");
    EXPECT_EQ (processor.getProgramName (4), "RAP LOUD");

    // 42 clamps to the last program, 9, and -3 further down to 0. The selection applies the
    // clamped row as well as reporting its number.
    processor.setCurrentProgram (42);
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_EQ (processor.getCurrentPresetName(), "WIDE");
    EXPECT_EQ (raw (processor, pWidthHigh), 130.0f);

    processor.setCurrentProgram (-3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");

    // Built-in names are fixed, so a rename request has no effect.
    processor.changeProgramName (0, "MINE");
    EXPECT_EQ (processor.getProgramName (0), "DEFAULT");
}

// Hosts may choose the saved program again right after restoring a state, which would replace the
// user's settings with the plain row. One such selection is therefore absorbed, and the next one
// applies as usual.
TEST (HostPrograms, AProgramReselectedAfterARestoreKeepsTheRestoredValuesOnce)
{
    AurvelProcessor source;
    // The order matters: choosing the program after the edits would overwrite them, and the state
    // would hold nothing but the LOUD row.
    source.setCurrentProgram (3);
    setEveryParameterAwayFromDefaults (source);
    const auto state = saveState (source);

    AurvelProcessor processor;
    loadState (processor, state);
    ASSERT_EQ (processor.getCurrentProgram(), 3);

    processor.setCurrentProgram (3);
    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults))
        << "the first re-selection keeps the restored values";

    processor.setCurrentProgram (3);
    EXPECT_EQ (raw (processor, pPush), 130.0f) << "a second selection applies the row";
    EXPECT_EQ (processor.getCurrentPresetName(), "LOUD");
}

TEST (HostPrograms, AnotherProgramAfterARestoreAppliesAtOnce)
{
    AurvelProcessor source;
    source.setCurrentProgram (3);
    setEveryParameterAwayFromDefaults (source);
    AurvelProcessor processor;
    loadState (processor, saveState (source));

    // The state was saved with program 3, so 5 is a real change and takes effect immediately: push
    // becomes 200.
    processor.setCurrentProgram (5);
    EXPECT_EQ (raw (processor, pPush), 200.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // The restored mark is gone, so program 3 now applies at once as well.
    processor.setCurrentProgram (3);
    EXPECT_EQ (raw (processor, pPush), 130.0f);
}

// A selection from another thread is just noted, and the timer step applies it on the message
// thread. A newer request replaces an older one that is still waiting.
TEST (HostPrograms, OffThreadSelectionsWaitForTheTimerAndOnlyTheLastApplies)
{
    AurvelProcessor processor;
    setRaw (processor, pPush, 77.0f);

    std::thread host (
        [&processor]
        {
            processor.setCurrentProgram (4);
            processor.setCurrentProgram (6);
        });
    // Joining first makes sure both requests have been made before anything is checked, so the
    // outcome does not depend on timing.
    host.join();

    // Values, program number and name all stay as they were until the step runs, so a host that
    // asks in between gets the old program.
    EXPECT_EQ (raw (processor, pPush), 77.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");

    ProcessorAccess::runTimerStep (processor);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_EQ (processor.getCurrentPresetName(), "PUNCHY");
    EXPECT_EQ (raw (processor, pPush), 110.0f);
    // RAP LOUD would have set drive to 20, so 0 shows that program 4 was skipped and not applied
    // before program 6.
    EXPECT_EQ (raw (processor, pDrive), 0.0f) << "nothing of RAP LOUD is left";

    // The request is used up: the next tick applies nothing.
    setRaw (processor, pPush, 55.0f);
    ProcessorAccess::runTimerStep (processor);
    EXPECT_EQ (raw (processor, pPush), 55.0f);
}

TEST (HostPrograms, AnOffThreadReselectionAfterARestoreKeepsTheRestoredValues)
{
    AurvelProcessor source;
    source.setCurrentProgram (2);
    setEveryParameterAwayFromDefaults (source);
    AurvelProcessor processor;
    loadState (processor, saveState (source));

    std::thread host ([&processor] { processor.setCurrentProgram (2); });
    host.join();
    // The decision to keep the restored values has to hold on the deferred path too, where the
    // request is handled by this step.
    ProcessorAccess::runTimerStep (processor);

    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults));
    // The mark is used up by that one request; if it stayed set, program 2 could never be applied
    // by choosing it again.
    EXPECT_FALSE (ProcessorAccess::isProgramRestored (processor));

    std::thread again ([&processor] { processor.setCurrentProgram (2); });
    again.join();
    ProcessorAccess::runTimerStep (processor);
    EXPECT_EQ (raw (processor, pPush), 30.0f) << "the next request applies the row";
}

TEST (ModifiedMark, FollowsEveryParameterButTheTarget)
{
    AurvelProcessor processor;
    auto* push = processor.getParameters()[pPush];
    const float original = push->getValue();

    // The setter works on the 0 to 1 scale: push at 100 of 200 is 0.5, so adding 0.1 moves it to
    // 120. Putting the old value back clears the mark, so the mark compares values and does not
    // remember that an edit took place.
    push->setValueNotifyingHost (original + 0.1f);
    EXPECT_TRUE (processor.isModifiedSincePreset());
    push->setValueNotifyingHost (original);
    EXPECT_FALSE (processor.isModifiedSincePreset());

    // One step of the finest parameter is far above the mark's 0.0001 tolerance.
    setRaw (processor, pCeiling, -1.1f);
    EXPECT_TRUE (processor.isModifiedSincePreset());
    setRaw (processor, pCeiling, -1.0f);
    EXPECT_FALSE (processor.isModifiedSincePreset());

    for (const float target : {1.0f, 2.0f})
    {
        // The target is a listening goal outside the presets, so neither of its other choices may
        // set the mark.
        setRaw (processor, pTarget, target);
        EXPECT_FALSE (processor.isModifiedSincePreset()) << "target " << target;
    }

    setRaw (processor, pGlue, 0.0f);
    EXPECT_TRUE (processor.isModifiedSincePreset());
    // STREAMING has glue at its default 2, so the edit to 0 is undone, and later changes are
    // measured from the new values.
    processor.setCurrentProgram (1);
    EXPECT_FALSE (processor.isModifiedSincePreset()) << "loading a preset takes a new snapshot";
}

TEST (ModifiedMark, ARecordFromTheCurrentSettingsCarriesTheNameAndRawValues)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    processor.setCurrentPresetName ("MY MIX");

    // The record takes its name from the processor and its values unscaled, so they can be
    // compared directly with those set above. The description has no source here and stays empty.
    const auto record = processor.makePresetFromCurrent();
    EXPECT_EQ (record.name, "MY MIX");
    EXPECT_TRUE (record.description.isEmpty());
    EXPECT_TRUE (sameValues (record.values, awayFromDefaults));

    // Applying it changes nothing but takes the snapshot.
    processor.applyPreset (record);
    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults));
    EXPECT_FALSE (processor.isModifiedSincePreset());
    // A record is not a host program, so applying it leaves the program number where it was.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

} // namespace
} // namespace aurvel
