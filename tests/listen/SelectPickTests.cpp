/*
 * Checks what happens when a pick is chosen: its values go to the processor's parameters, and the
 * preset name and status line follow. The fixture puts ready-made picks and a heard loudness
 * straight into the listen state, so no capture or fitting has to run. The tests then call
 * selectPick and read back parameters, name and status. Throughout, the user's ceiling, limiter
 * mode, mix and target must survive, and so must the EQ while its tab is locked.
 */
#include <AurvelProcessor.h>
#include <ListenAccess.h>
#include <PickBuilder.h>
#include <StatusLine.h>

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
float parameterValue (AurvelProcessor& processor, int index)
{
    return processor.getParameterTree().getRawParameterValue (parameterIds[(size_t) index])->load();
}

void setParameter (AurvelProcessor& processor, int index, float value)
{
    // The host interface takes values from 0 to 1, so the plain value is converted first. That
    // conversion also snaps it to the parameter's steps.
    auto* parameter = processor.getParameterTree().getParameter (parameterIds[(size_t) index]);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Ten picks for a song on the reference balance, as if fitted to pushes of 10, 20, ... 100.
std::vector<Pick> fittedPicks (const FactoryPreset& snapshot)
{
    SongProfile profile;
    profile.toneDeviationDb = {-3.0, 0.0, 0.0, 0.0, -1.0};
    profile.sideToMidDb = -20.0;
    auto picks = makePicks (profile, snapshot, 0, -14.0);
    for (size_t i = 0; i < picks.size(); ++i)
    {
        auto& v = picks[i].values;
        // Each pick gets its own push, so the parameter alone tells which one was loaded: index 8
        // gives 90.
        v[pPush] = 10.0f * (float) (i + 1);
        // Values a loaded pick must never write, whatever a pick record holds.
        v[pCeiling] = -0.5f;
        v[pLimit] = 0.0f;
        v[pMix] = 100.0f;
        v[pTarget] = 2.0f;
    }
    return picks;
}

class SelectPick : public ::testing::Test
{
protected:
    SelectPick()
    {
        // The user's own ceiling, limiter mode, mix and target, which picks must not touch.
        setParameter (processor, pCeiling, -2.0f);
        setParameter (processor, pLimit, 1.0f);
        setParameter (processor, pMix, 70.0f);
        setParameter (processor, pTarget, 1.0f);
        ListenAccess::picksHeardLufs (processor.getListen()) = -12.34;
        ListenAccess::picks (processor.getListen()) = fittedPicks (processor.makePresetFromCurrent());
    }

    void expectLoaded (int index)
    {
        const auto& pick = processor.getListen().getPicks()[(size_t) index];
        EXPECT_EQ (processor.getListen().getCurrentPick(), index);
        // A tolerance of 0.051 leaves room for rounding to steps of 0.1, which moves a value by at
        // most 0.05. Drive is checked apart, with room for rounding to whole numbers.
        for (int k = 0; k <= pWidthHigh; ++k)
            EXPECT_NEAR (parameterValue (processor, k), pick.values[(size_t) k], 0.051f) << pick.name << " value " << k;
        EXPECT_NEAR (parameterValue (processor, pDrive), pick.values[pDrive], 0.5f) << pick.name;
        // Indexes count from 0 but names from 1, so index 8 reads "PICK 9 LOUD".
        EXPECT_EQ (processor.getCurrentPresetName(), "PICK " + juce::String (index + 1) + " " + pick.name);
        EXPECT_EQ (processor.getListen().snapshot().status, formatPickReport (-12.34, index, 10, pick));
        // Loading a pick sets a new starting point, so the processor must not report the loaded
        // values as the user's edits.
        EXPECT_FALSE (processor.isModifiedSincePreset());
        expectUserLimitsKept();
    }

    void expectUserLimitsKept()
    {
        EXPECT_NEAR (parameterValue (processor, pCeiling), -2.0f, 1e-4f);
        EXPECT_EQ (parameterValue (processor, pLimit), 1.0f);
        EXPECT_NEAR (parameterValue (processor, pMix), 70.0f, 1e-4f);
        EXPECT_EQ (parameterValue (processor, pTarget), 1.0f);
    }

    AurvelProcessor processor;
};

TEST_F (SelectPick, LoadsThePickAndReportsIt)
{
    processor.selectPick (0);
    expectLoaded (0);
    EXPECT_TRUE (processor.getListen().snapshot().status.startsWith (
        "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 10% LANDS IT AT -14"));

    processor.selectPick (8);
    expectLoaded (8);
    EXPECT_EQ (processor.getListen().snapshot().status, "HEARD -12.3 LUFS.  PICK 9/10 LOUD: PUSH 90% LANDS IT AT -11");
    EXPECT_EQ (parameterValue (processor, pDrive), 30.0f); // LOUD's drive, with the LIMIT tab open
}

TEST_F (SelectPick, TheArrowsWrapAround)
{
    const struct
    {
        int from, step, to;
    } cases[] = {{9, +1, 0}, {0, -1, 9}, {4, +1, 5}, {4, -1, 3}};
    for (const auto& c : cases)
    {
        processor.selectPick (c.from);
        // The step is added without wrapping, so selectPick itself receives 10 or -1 and has to
        // bring it into range.
        processor.selectPick (processor.getListen().getCurrentPick() + c.step);
        expectLoaded (c.to);
    }
    // Several turns at once must wrap as well. In C++ -21 % 10 is -1, so a bare remainder would
    // not do; the right index is 9.
    processor.selectPick (-21);
    EXPECT_EQ (processor.getListen().getCurrentPick(), 9);
    processor.selectPick (23);
    EXPECT_EQ (processor.getListen().getCurrentPick(), 3);
}

TEST_F (SelectPick, WithoutPicksNothingHappens)
{
    // With no picks there is no count to wrap by, so the call must leave the current pick at -1
    // and keep the status, values and name.
    ListenAccess::picks (processor.getListen()).clear();
    ListenAccess::status (processor.getListen()) = "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN";
    const auto before = processor.makePresetFromCurrent();
    for (int index : {0, 1, -1})
        processor.selectPick (index);
    EXPECT_EQ (processor.getListen().getCurrentPick(), -1);
    EXPECT_EQ (processor.getListen().snapshot().status, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
    EXPECT_EQ (processor.makePresetFromCurrent().values, before.values);
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");
}

TEST_F (SelectPick, ALockedEqTabKeepsTheEqButTheReportAndNameStayTheSame)
{
    for (int band = pLow; band <= pAir; ++band)
        setParameter (processor, band, -4.0f);
    processor.toggleTabLock (tabEq);

    processor.selectPick (2); // BRIGHT, whose EQ differs from -4 everywhere
    for (int band = pLow; band <= pAir; ++band)
        EXPECT_NEAR (parameterValue (processor, band), -4.0f, 1e-4f) << band;
    // The lock holds back the EQ alone: index 2 still brings its push of 30, and the report is
    // built from the pick's own values.
    EXPECT_NEAR (parameterValue (processor, pPush), 30.0f, 1e-4f);
    EXPECT_EQ (processor.getCurrentPresetName(), "PICK 3 BRIGHT");
    EXPECT_EQ (processor.getListen().snapshot().status,
               formatPickReport (-12.34, 2, 10, processor.getListen().getPicks()[2]));
    expectUserLimitsKept();
}

} // namespace
} // namespace aurvel
