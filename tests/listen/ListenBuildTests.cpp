// Whole LISTEN builds through the processor. The ListenThreaded cases run at 8 kHz so that the
// sanitizer builds can afford them; ListenBuild is the realistic one.

#include "ListenDriver.h"

#include <LoudnessMeasurement.h>
#include <PickJob.h>
#include <PickRender.h>
#include <StatusLine.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <system_error>

namespace aurvel
{
namespace
{
using namespace listentest;

// Sets one parameter by its index in parameterIds. The value is in the parameter's own units, such
// as 1.0 for the target, and is converted first because setValueNotifyingHost takes a normalised 0
// to 1 value. The index must be a valid one, as nothing checks it here.
void setParameter (AurvelProcessor& processor, int index, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (parameterIds[(size_t) index]);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (ListenBuild, ABuildFitsTenPicksAndLoadsTheFirst)
{
    const double rate = 44100.0;
    const auto song = synthesiseMix (rate, 6.5);
    AurvelProcessor processor;
    prepare (processor, rate);

    processor.requestListen();
    play (processor, song);
    // The target counts as it is when the capture is taken, not when LISTEN was pressed.
    setParameter (processor, pTarget, 1.0f);
    // This call takes up the finished capture and starts the build, so the target has to change
    // before it. The two checks below rely on the build having started by the time it returns.
    processor.updateListen();
    EXPECT_TRUE (processor.getListen().snapshot().building);
    EXPECT_EQ (processor.getListen().snapshot().status, "BUILDING 10 PICKS FOR THIS SONG...");

    ASSERT_TRUE (tickUntilBuilt (processor));
    EXPECT_EQ (processor.getListen().snapshot().picksFitted, 10);
    ASSERT_EQ (processor.getListen().getPicks().size(), 10u);
    EXPECT_EQ (processor.getListen().getCurrentPick(), 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "PICK 1 BALANCED");

    // At 44.1 kHz this is 264600 frames of the 286650 played; the last half second is left out.
    // Measuring exactly these frames and getting the same loudness shows that the capture began at
    // the song's first frame and stopped after six seconds.
    const int captured = (int) (6.0 * rate);
    const float* channels[2] = {song.left.data(), song.right.data()};
    EXPECT_DOUBLE_EQ (processor.getListen().snapshot().heardLufs, measureLoudness (channels, 2, captured, rate));
    EXPECT_EQ (processor.getListen().snapshot().status, formatPickReport (processor.getListen().snapshot().heardLufs, 0,
                                                                          10, processor.getListen().getPicks()[0]));
    EXPECT_TRUE (processor.getListen().snapshot().status.startsWith ("HEARD "));

    // The same capture is rebuilt by hand, so each pick can be rendered again here and its
    // loudness compared with what the build reported.
    PickJob job;
    job.capture[0].assign (song.left.begin(), song.left.begin() + captured);
    job.capture[1].assign (song.right.begin(), song.right.begin() + captured);
    job.length = captured;
    job.sampleRate = rate;
    for (const auto& pick : processor.getListen().getPicks())
    {
        // LOUD and OPEN have fixed landing points; the others follow the target, which at 1 means
        // -11. landedLufs stays at that aimed figure even when push runs out, which is why the
        // render below may fall short of it.
        EXPECT_EQ (pick.landedLufs, pick.name == "LOUD" ? -8.0 : pick.name == "OPEN" ? -14.0 : -11.0) << pick.name;
        RenderScratch scratch;
        const double landed = renderLoudness (job, makePickChainSettings (pick), scratch);
        if (pick.values[pPush] >= asLoudAsItGoesPush)
            EXPECT_LT (landed, pick.landedLufs) << pick.name; // out of reach: as loud as it goes
        else
            EXPECT_NEAR (landed, pick.landedLufs, 0.1) << pick.name;
    }

    // The first pick is what now plays.
    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("push")->load(),
                 processor.getListen().getPicks()[0].values[pPush], 0.5f);
}

// A -6 LUFS sine is above the first pick's landing point before any push is added, so
// alreadyLouderLufs is filled in and the status has to name that loudness instead of the target.
TEST (ListenThreaded, ASongLouderThanTheTargetAtPushZeroSaysSo)
{
    const double rate = 8000.0;
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -6.0));
    ASSERT_TRUE (tickUntilBuilt (processor));
    const auto& first = processor.getListen().getPicks().front();
    // Stops the test here if the optional is empty, since the next line dereferences it.
    ASSERT_TRUE (first.alreadyLouderLufs);
    EXPECT_GT (*first.alreadyLouderLufs, first.landedLufs);
    const auto status = processor.getListen().snapshot().status;
    EXPECT_TRUE (status.contains (": PUSH 0% LANDS IT AT ")) << status;
    EXPECT_TRUE (status.endsWith ("(ALREADY LOUDER THAN " + juce::String (first.landedLufs, 0) + ")")) << status;
    // The trailing space makes the whole number match, so a longer figure that merely begins with
    // the same digits does not count.
    EXPECT_FALSE (status.contains ("LANDS IT AT " + juce::String (first.landedLufs, 0) + " ")) << status;
}

// The other side of the limit is covered by the silent capture in the next test, which is refused.
// The 0.01 tolerance keeps the measured value between -49.91 and -49.89, so it cannot slip under
// -50.
TEST (ListenThreaded, JustAboveMinusFiftyLufsBuildsPicks)
{
    const double rate = 8000.0;
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -49.9));
    EXPECT_NEAR (processor.getListen().snapshot().heardLufs, -49.9, 0.01);
    EXPECT_TRUE (processor.getListen().snapshot().building);
    ASSERT_TRUE (tickUntilBuilt (processor));
    EXPECT_EQ (processor.getListen().getPicks().size(), 10u);
}

TEST (ListenThreaded, AfterARefusedListenThePicksStillReportTheLoudnessTheyWereBuiltFrom)
{
    const double rate = 8000.0;
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -20.0));
    ASSERT_TRUE (tickUntilBuilt (processor));
    ASSERT_EQ (processor.getListen().getPicks().size(), 10u);
    ASSERT_TRUE (processor.getListen().snapshot().status.startsWith ("HEARD -20.0 LUFS.  PICK 1/10 "))
        << processor.getListen().snapshot().status;
    // Kept now because a refused capture overwrites heardLufs in the snapshot, while the pick
    // reports must go on quoting this value.
    const double builtFrom = processor.getListen().snapshot().heardLufs;

    // The vectors are zero-filled, so this plays seven seconds of digital silence.
    const auto tooQuiet = [&processor, rate]
    {
        const auto frames = (size_t) (7.0 * rate);
        listenTo (processor, StereoSignal{std::vector<float> (frames), std::vector<float> (frames)});
        EXPECT_LT (processor.getListen().snapshot().heardLufs, -50.0);
    };
    // No audio is played after the request, so only the 42 updates move it along, enough of them
    // for the wait to end in a refusal.
    const auto noPlay = [&processor]
    {
        processor.requestListen();
        for (int tick = 0; tick < 42; ++tick)
            processor.updateListen();
    };
    const struct
    {
        const char* what;
        std::function<void()> refuse;
        const char* refusal;
    } refusals[]{{"too quiet", tooQuiet, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN"},
                 {"no play", noPlay, "PRESS PLAY FIRST, THEN LISTEN"}};

    // Counts on across both refusals because neither resets the current pick: the first moves to
    // picks 2 and 3, the second to 4 and 5. The report shows step + 1, so step 1 reads PICK 2/10.
    int step = 1;
    for (const auto& r : refusals)
    {
        r.refuse();
        ASSERT_EQ (processor.getListen().snapshot().status, r.refusal) << r.what;
        ASSERT_EQ (processor.getListen().getPicks().size(), 10u) << r.what << ": the earlier picks stay";

        for (int i = 0; i < 2; ++i, ++step)
        {
            // Selecting a pick replaces the refusal text with a pick report.
            processor.selectPick (processor.getListen().getCurrentPick() + 1);
            const auto& pick = processor.getListen().getPicks()[(size_t) processor.getListen().getCurrentPick()];
            EXPECT_EQ (processor.getListen().snapshot().status,
                       formatPickReport (builtFrom, processor.getListen().getCurrentPick(), 10, pick))
                << r.what << ", step " << step;
            EXPECT_TRUE (processor.getListen().snapshot().status.startsWith ("HEARD -20.0 LUFS.  PICK " +
                                                                             juce::String (step + 1) + "/10"))
                << processor.getListen().snapshot().status;
        }
    }
}

// The state loaded is the processor's own, taken a moment earlier, so no setting differs and the
// load alone must discard the build. The name staying DEFAULT shows that the first pick was never
// applied.
TEST (ListenThreaded, AStateLoadDuringTheBuildDropsItsPicks)
{
    const double rate = 8000.0;
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, synthesiseMix (rate, 7.0));
    ASSERT_TRUE (processor.getListen().snapshot().building);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    ASSERT_TRUE (tickUntilBuilt (processor));
    EXPECT_TRUE (processor.getListen().getPicks().empty());
    EXPECT_EQ (processor.getListen().getCurrentPick(), -1);
    EXPECT_EQ (processor.getListen().snapshot().status, "");
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");

    // LISTEN works again.
    processor.requestListen();
    EXPECT_TRUE (processor.getChain().capture.startRequested.load());
}

TEST (ListenThreaded, RefusedWorkersLeaveTheFittingToTheBackgroundThread)
{
    const double rate = 8000.0;
    AurvelProcessor processor;
    prepare (processor, rate);
    auto started = std::make_shared<std::atomic<int>> (0);
    // Must be installed before listenTo, which starts the build. The count is shared and atomic
    // because the launcher may be called from another thread and keeps its own hold on it.
    processor.getListen().setThreadLauncher (
        [started] (std::function<void()> body)
        {
            // fetch_add returns the count before adding, so the first launch sees 0 and gets a
            // real thread. Every later one throws the error std::thread itself gives when the
            // system has no threads left.
            if (started->fetch_add (1) > 0)
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
            return std::thread (std::move (body));
        });

    listenTo (processor, synthesiseMix (rate, 7.0));
    ASSERT_TRUE (tickUntilBuilt (processor));
    EXPECT_EQ (processor.getListen().snapshot().picksFitted, 10);
    EXPECT_EQ (processor.getListen().getPicks().size(), 10u);
    EXPECT_EQ (processor.getListen().getCurrentPick(), 0);
}

TEST (ListenThreaded, DestroyingTheProcessorDuringABuildStopsAndJoinsIt)
{
    const double rate = 8000.0;
    const auto song = synthesiseMix (rate, 7.0);
    // Before any pick is claimed, and while the workers are fitting.
    for (int fittedBeforeDestruction : {0, 1})
    {
        auto processor = std::make_unique<AurvelProcessor>();
        prepare (*processor, rate);
        listenTo (*processor, song);
        ASSERT_TRUE (processor->getListen().snapshot().building);
        // With 0 the loop ends at once and destruction follows straight after the start; with 1 it
        // waits for the first fitted pick. Nothing calls updateListen here, so the count must
        // advance from the build's threads alone.
        while (processor->getListen().snapshot().picksFitted < fittedBeforeDestruction)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // A std::thread destroyed while still joinable ends the whole program, so a missed join
        // shows up as a crash.
        processor.reset(); // must return, with every thread joined and the job and results freed
    }
}

} // namespace
} // namespace aurvel
