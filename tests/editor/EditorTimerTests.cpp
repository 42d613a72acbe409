// The 33 ms poll: what HEAR, LOCK, LISTEN, the pick arrows and title and the status line show after a tick.

#include "EditorTestSupport.h"

#include <CommaLocale.h>
#include <ListenAccess.h>
#include <ListenCaptureAccess.h>

namespace aurvel::test
{

namespace
{
// triggerClick only posts the click as a message, so the loop has to run briefly before the
// button's handler has acted. Without it the checks after a click would see the old state.
void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST (EditorTimer, HearButtonsSetTheModeAtOnceAndLightOnTheNextTick)
{
    EditorFixture f;
    f.editor->timerCallback();
    // Each click picks a mode other than the one before it, and the round ends on 0, so setting
    // mode 1 below is a real change.
    for (int mode : {1, 2, 0})
    {
        click (EditorAccess::hearButton (*f.editor, mode));
        EXPECT_EQ (f.processor.getHearMode(), mode) << "the monitored signal changes at once";
        f.editor->timerCallback();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (EditorAccess::hearButton (*f.editor, i).getToggleState(), i == mode);
    }

    f.processor.setHearMode (1); // a state load, say
    // No button was clicked for this change, so the light can only come from the tick reading the
    // processor's mode.
    f.editor->timerCallback();
    EXPECT_TRUE (EditorAccess::hearButton (*f.editor, 1).getToggleState());
}

TEST (EditorTimer, LockButtonMirrorsTheCurrentTabsBit)
{
    EditorFixture f;
    auto& lock = EditorAccess::lockButton (*f.editor);
    f.editor->selectTab (tabGlue);
    click (lock);
    // The locks are a bit mask with one bit per tab, at the tab's index; equality also shows that
    // no other tab was locked.
    EXPECT_EQ (f.processor.getTabLocks(), 1 << tabGlue);
    f.editor->timerCallback();
    EXPECT_EQ (lock.getButtonText(), "LOCKED");
    EXPECT_TRUE (lock.getToggleState());

    // The GLUE bit stays set while EQ is shown; the button changes only because it reads the bit
    // of the tab in view.
    f.editor->selectTab (tabEq);
    f.editor->timerCallback();
    EXPECT_EQ (lock.getButtonText(), "LOCK");
    EXPECT_FALSE (lock.getToggleState());

    f.editor->selectTab (tabGlue);
    click (lock);
    // The second click on GLUE toggles its bit off. Reaching 0 also proves that visiting EQ did
    // not clear the lock, or this click would have set it again.
    EXPECT_EQ (f.processor.getTabLocks(), 0);
    f.editor->timerCallback();
    EXPECT_EQ (lock.getButtonText(), "LOCK");
}

TEST (EditorTimer, ListenButtonAndStatusLineFollowTheCaptureAndTheBuild)
{
    struct Case
    {
        bool requested, capturing, building;
        int written, fitted;
        const char* button;
        bool lit;
        const char* statusTail;
    };
    // The percentage is cut, not rounded: 4999 of 10000 samples is 49.99 % and shows as 49. A
    // request that has not begun capturing already counts as listening, at 0 %.
    const Case cases[]{
        {false, false, false, 0, 0, "LISTEN", false, ""},
        {true, false, false, 0, 0, "LISTENING 0%", true, "   LISTENING: PLAY THE LOUDEST PART FOR 6 SECONDS"},
        {false, true, false, 4999, 0, "LISTENING 49%", true, "   LISTENING: PLAY THE LOUDEST PART FOR 6 SECONDS"},
        {false, true, false, 10000, 0, "LISTENING 100%", true, "   LISTENING: PLAY THE LOUDEST PART FOR 6 SECONDS"},
        {false, false, true, 0, 7, "BUILDING 7/10", true, "   BUILDING 10 PICKS FOR THIS SONG..."},
    };

    EditorFixture f;
    auto& capture = f.processor.getChain().getCapture();
    // A capacity of 10000 makes each 100 written samples one percent.
    ListenCaptureAccess::capacity (capture) = 10000;
    for (const auto& c : cases)
    {
        ListenCaptureAccess::startRequested (capture) = c.requested;
        ListenCaptureAccess::capturing (capture) = c.capturing;
        ListenCaptureAccess::writePosition (capture) = c.written;
        ListenAccess::building (f.processor.getListen()) = c.building;
        ListenAccess::picksFitted (f.processor.getListen()) = c.fitted;
        // Only the build's text comes from the listen status. It is empty in the other rows, so
        // the LISTENING tail there has to come from the editor itself.
        ListenAccess::status (f.processor.getListen()) = c.building ? "BUILDING 10 PICKS FOR THIS SONG..." : "";
        f.editor->timerCallback();

        auto& listen = EditorAccess::listenButton (*f.editor);
        EXPECT_EQ (listen.getButtonText(), c.button);
        EXPECT_EQ (listen.getToggleState(), c.lit) << c.button;
        EXPECT_EQ (EditorAccess::statusLine (*f.editor),
                   juce::String ("DELAY 1.9 MS   CEILING -1.0 DBTP") + c.statusTail);
    }
    // The states were forced by hand and no real build is running to end them, so they are cleared
    // before the fixture goes.
    capture.abandon();
    ListenAccess::building (f.processor.getListen()) = false;
}

TEST (EditorTimer, ListenIsIgnoredWhilePicksAreBuilt)
{
    EditorFixture f;
    ListenAccess::building (f.processor.getListen()) = true;
    ListenAccess::status (f.processor.getListen()) = "BUILDING 10 PICKS FOR THIS SONG...";
    click (EditorAccess::listenButton (*f.editor));
    // The click must neither start a capture nor replace the status text of the build in progress.
    EXPECT_FALSE (f.processor.getChain().getCapture().isRequested());
    EXPECT_EQ (f.processor.getListen().snapshot().status, "BUILDING 10 PICKS FOR THIS SONG...");
    ListenAccess::building (f.processor.getListen()) = false;

    // The same click with only the building flag lowered now gets through, which shows that the
    // flag was what held it back.
    click (EditorAccess::listenButton (*f.editor));
    EXPECT_TRUE (f.processor.getChain().getCapture().isRequested());
    f.editor->timerCallback();
    EXPECT_EQ (EditorAccess::listenButton (*f.editor).getButtonText(), "LISTENING 0%");
    f.processor.getChain().getCapture().abandon();
}

TEST (EditorTimer, StatusLineReportsLatencyCeilingAndLimiterMode)
{
    EditorFixture f;
    // 88 samples at 48 kHz last 88 / 48 = 1.83 ms, shown as 1.8.
    f.processor.prepareToPlay (48000.0, 512); // lookahead 72 + 16 samples
    setParameter (f.processor, "ceiling", -0.3f);
    // With this choice the ceiling reads DB (PEAK) instead of DBTP.
    setParameter (f.processor, "limit", 1.0f);
    ListenAccess::status (f.processor.getListen()) = "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN";
    f.editor->timerCallback();
    EXPECT_EQ (EditorAccess::statusLine (*f.editor),
               "DELAY 1.8 MS   CEILING -0.3 DB (PEAK)   TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
}

TEST (EditorTimer, StatusLineAndValueTextsKeepTheirPointsUnderACommaLocale)
{
    CommaLocale comma;
    ASSERT_TRUE (comma.installed) << CommaLocale::name << " is not installed: scripts/setup generates it";

    EditorFixture f;
    f.processor.prepareToPlay (48000.0, 512);
    setParameter (f.processor, "ceiling", -0.3f);
    ListenAccess::picks (f.processor.getListen()) = makeTenPicks();
    ListenAccess::picksHeardLufs (f.processor.getListen()) = -19.5;
    // Picks are counted from 0 here but from 1 in the texts, so pick 0 appears as PICK 1/10.
    f.processor.selectPick (0);
    f.editor->timerCallback();
    EXPECT_EQ (EditorAccess::statusLine (*f.editor), "DELAY 1.8 MS   CEILING -0.3 DBTP   HEARD -19.5 LUFS.  PICK 1/10 "
                                                     "BALANCED: PUSH 60% LANDS IT AT -14");

    auto& low = EditorAccess::knob (*f.editor, "low").getSlider();
    EXPECT_EQ (low.getTextFromValue (1.5), "+1.5 DB");
    // -2.25 lies exactly between two tenths and is expected to go to the even one, -2.2; 87.5
    // below likewise goes to 88.
    EXPECT_EQ (low.getTextFromValue (-2.25), "-2.2 DB");
    EXPECT_EQ (EditorAccess::knob (*f.editor, "push").getSlider().getTextFromValue (87.5), "88%");
}

TEST (EditorTimer, PickArrowsStepRoundTheListAndTheTitleFollows)
{
    EditorFixture f;
    click (EditorAccess::nextPick (*f.editor));
    EXPECT_EQ (f.processor.getListen().getCurrentPick(), -1) << "no picks, nothing happens";

    ListenAccess::picks (f.processor.getListen()) = makeTenPicks();
    // Starts on the last pick, so the first step forward has to wrap to 1/10; the last step back
    // wraps the other way.
    f.processor.selectPick (9);
    f.editor->timerCallback();
    EXPECT_EQ (EditorAccess::pickTitle (*f.editor), "10/10  OPEN");

    struct Step
    {
        // Holds an EditorAccess getter rather than a button, so the table needs no editor and each
        // step looks up its arrow when it runs.
        juce::TextButton& (*arrow) (AurvelEditor&);
        const char* title;
        const char* preset;
    };
    const Step steps[]{{EditorAccess::nextPick, "1/10  BALANCED", "PICK 1 BALANCED"},
                       {EditorAccess::nextPick, "2/10  WARM", "PICK 2 WARM"},
                       {EditorAccess::prevPick, "1/10  BALANCED", "PICK 1 BALANCED"},
                       {EditorAccess::prevPick, "10/10  OPEN", "PICK 10 OPEN"}};
    for (const auto& step : steps)
    {
        click (step.arrow (*f.editor));
        f.editor->timerCallback();
        EXPECT_EQ (EditorAccess::pickTitle (*f.editor), step.title);
        EXPECT_EQ (EditorAccess::presetBox (*f.editor).getText(), step.preset);
    }

    ListenAccess::picks (f.processor.getListen()).clear();
    // The index is reset along with the list, as -1 stands for no pick; otherwise it would still
    // point at an entry that is gone.
    ListenAccess::currentPick (f.processor.getListen()) = -1;
    f.editor->timerCallback();
    EXPECT_TRUE (EditorAccess::pickTitle (*f.editor).isEmpty());
    EXPECT_FALSE (EditorAccess::prevPick (*f.editor).isEnabled());
}

TEST (EditorTimer, MeterTakesTheReadingsAndConsumesTheMaxHoldValues)
{
    EditorFixture f;
    auto& readings = f.processor.getChain().meters;
    auto& meter = EditorAccess::meter (*f.editor);
    readings.outputLufs = -9.5f;
    readings.limiterReductionDb = 5.0f;
    readings.outputPeak = 0.5f;
    readings.glueReductionDb[1] = 2.5f;
    setParameter (f.processor, "target", 2.0f);
    f.editor->timerCallback();

    EXPECT_FLOAT_EQ (meter.shortTermLufs, -9.5f);
    // Each tick moves the shown reduction 40 % of the way to the new reading: 0 + 0.4 * (5 - 0) =
    // 2.0.
    EXPECT_FLOAT_EQ (meter.limiterGr, 2.0f) << "40 % of the way from 0 to 5";
    // A peak of 0.5 is 20 * log10 (0.5) = -6.0206 dB.
    EXPECT_NEAR (meter.peakDb, -6.0206f, 1e-3);
    EXPECT_FLOAT_EQ (meter.glueGr[1], 2.5f);
    EXPECT_DOUBLE_EQ (meter.targetLufs, -8.0);
    // The tick takes the maximum and leaves 0 behind, so the next one reports only what has
    // arrived since.
    EXPECT_EQ (readings.limiterReductionDb.load(), 0.0f) << "the editor is the only consumer";
    EXPECT_EQ (readings.outputPeak.load(), 0.0f);

    f.editor->timerCallback();
    // With nothing new the target is 0: 2.0 + 0.4 * (0 - 2.0) = 1.2. The peak below is not
    // smoothed and drops to its floor of -120 at once.
    EXPECT_FLOAT_EQ (meter.limiterGr, 1.2f) << "decays towards the new (zero) maximum";
    EXPECT_FLOAT_EQ (meter.peakDb, -120.0f) << "silence since the last tick";
}

TEST (EditorHelp, TheIButtonOpensAndClosesTheHelpAndStaysOnTop)
{
    EditorFixture f;
    auto& help = EditorAccess::helpButton (*f.editor);
    auto& overlay = EditorAccess::overlay (*f.editor);
    EXPECT_FALSE (overlay.isVisible());

    click (help);
    EXPECT_TRUE (EditorAccess::helpShown (*f.editor));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (help.getToggleState());
    // A reference to the live child list, so the later lookups see the current order. A higher
    // index is drawn in front and gets the mouse first.
    const auto& children = f.editor->getChildren();
    EXPECT_GT (children.indexOf (&help), children.indexOf (&overlay)) << "i stays clickable above the help";

    // Changing tabs while the help is open must not lift the chosen tab's button above the
    // overlay.
    f.editor->selectTab (tabWidth);
    EXPECT_GT (children.indexOf (&overlay), children.indexOf (&EditorAccess::tabButton (*f.editor, tabWidth)));

    click (help);
    EXPECT_FALSE (EditorAccess::helpShown (*f.editor));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (help.getToggleState());
}

} // namespace aurvel::test
