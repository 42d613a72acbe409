/*
 * Steps LISTEN through its states by hand: a test owns a processor, feeds it audio through play
 * and calls updateListen itself in place of a timer, which makes tick counts exact. Outcomes are
 * read from the snapshot's status text and from the capture's requested, capturing and finished
 * flags. ListenAccess writes picks, status or the building flag directly where a test needs a
 * state without playing its way there. The usual order is prepare, requestListen, audio blocks,
 * then the tick that takes the capture.
 */
#include "ListenDriver.h"

#include <ListenAccess.h>
#include <StatusLine.h>

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace listentest;

constexpr double rate = 8000.0; // six seconds are 48000 frames: cheap captures

// The vectors are value-initialised, so the samples are zeros. Seven seconds give 56000 frames,
// 8000 more than a capture needs.
StereoSignal silence (double seconds)
{
    const auto n = (size_t) (seconds * rate);
    return {std::vector<float> (n), std::vector<float> (n)};
}

std::vector<Pick> somePicks()
{
    std::vector<Pick> picks (3);
    for (size_t i = 0; i < picks.size(); ++i)
        picks[i].name = "P" + juce::String ((int) i);
    return picks;
}

TEST (ListenState, WithoutAudioTheFortySecondTickSaysPressPlay)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    processor.requestListen();

    // The message must not come early: 41 ticks stay blank and the 42nd speaks. ASSERT ends the
    // loop at the first early message and names its tick.
    for (int tick = 1; tick <= 41; ++tick)
    {
        processor.updateListen();
        ASSERT_EQ (processor.getListen().snapshot().status, "") << "tick " << tick;
    }
    processor.updateListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "PRESS PLAY FIRST, THEN LISTEN");
    EXPECT_FALSE (processor.getChain().getCapture().isRequested());

    // The abandoned capture does not start later when audio arrives.
    play (processor, silence (7.0));
    EXPECT_FALSE (processor.getChain().getCapture().isFinished());
}

// The wait is counted from the last tick that saw progress. One tick sees it move, 40 more stay
// blank and the next gives up: 42 ticks in all, as in the test without audio.
TEST (ListenState, AudioThatStopsHalfWayIsAbandonedFortyOneTicksLater)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    const auto song = sineAtLoudness (rate, 7.0, 440.0, -20.0);
    processor.requestListen();
    processor.updateListen();
    // 16000 of the 48000 frames, so the capture is under way but cannot finish.
    play (processor, song, 0, (int) (2.0 * rate));
    EXPECT_TRUE (processor.getChain().getCapture().isCapturing());

    processor.updateListen(); // sees the progress move
    for (int tick = 1; tick <= 40; ++tick)
        processor.updateListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "");
    processor.updateListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "PRESS PLAY FIRST, THEN LISTEN");
    EXPECT_FALSE (processor.getChain().getCapture().isCapturing());
}

// Sixty ticks are well past the 42 that would give up, so the status stays blank because progress
// restarts the count. The audio adds up to 24000 frames, half a capture, so nothing else can
// change the status meanwhile.
TEST (ListenState, ProgressKeepsTheStallWatchQuiet)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    const auto song = sineAtLoudness (rate, 7.0, 440.0, -20.0);
    processor.requestListen();
    for (int tick = 0; tick < 60; ++tick)
    {
        play (processor, song, tick * 400, 400); // 50 ms of audio per tick
        processor.updateListen();
        ASSERT_EQ (processor.getListen().snapshot().status, "") << "tick " << tick;
    }
}

TEST (ListenState, ListenClearsTheStatusAndIsIgnoredWhileBuilding)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    ListenAccess::status (processor.getListen()) = "PRESS PLAY FIRST, THEN LISTEN";
    processor.requestListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "");
    EXPECT_TRUE (processor.getChain().getCapture().isRequested());

    // Withdraws the request made above; otherwise the last check could not tell an ignored press
    // from an accepted one.
    processor.getChain().getCapture().abandon();
    ListenAccess::building (processor.getListen()) = true;
    ListenAccess::status (processor.getListen()) = "BUILDING 10 PICKS FOR THIS SONG...";
    processor.requestListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "BUILDING 10 PICKS FOR THIS SONG...");
    EXPECT_FALSE (processor.getChain().getCapture().isRequested());
    // The flag was set by hand with no build behind it, so it is put back before the processor is
    // destroyed.
    ListenAccess::building (processor.getListen()) = false;
}

TEST (ListenState, ASecondPressRestartsTheSixSeconds)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    const auto song = silence (20.0);
    processor.requestListen();
    play (processor, song, 0, (int) (3.0 * rate));
    processor.requestListen();
    // Were the first 24000 frames still counted, this would stop after about 24000 more. With a
    // restart it takes 94 blocks of 512, or 48128 frames, because play looks at isFinished between
    // blocks.
    const int played = play (processor, song, (int) (3.0 * rate));
    EXPECT_TRUE (processor.getChain().getCapture().isFinished());
    // Six seconds after the second press, rounded up to the block in which the capture fills.
    EXPECT_GE (played, (int) (6.0 * rate));
    EXPECT_LT (played, (int) (6.0 * rate) + 512);
}

TEST (ListenState, SilenceIsTooQuietAndLeavesThePicksAlone)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    ListenAccess::picks (processor.getListen()) = somePicks();
    ListenAccess::currentPick (processor.getListen()) = 1;

    listenTo (processor, silence (7.0));
    EXPECT_EQ (processor.getListen().snapshot().status, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
    EXPECT_FALSE (processor.getListen().snapshot().building);
    // The tick has taken the capture even though it was refused, so the next LISTEN does not meet
    // a finished one.
    EXPECT_FALSE (processor.getChain().getCapture().isFinished());
    EXPECT_EQ (processor.getListen().getPicks().size(), 3u);
    EXPECT_EQ (processor.getListen().getCurrentPick(), 1);
    EXPECT_LT (processor.getListen().snapshot().heardLufs, -50.0);
}

TEST (ListenState, JustUnderMinusFiftyLufsIsTooQuiet)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -50.1));
    // The narrow tolerance keeps the measured level at -50.09 or below, so the refusal is tested
    // on the quiet side of the limit.
    EXPECT_NEAR (processor.getListen().snapshot().heardLufs, -50.1, 0.01);
    EXPECT_EQ (processor.getListen().snapshot().status, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
    EXPECT_FALSE (processor.getListen().snapshot().building);
}

TEST (ListenState, AStateLoadDropsThePicksAtTheNextTickAndKeepsTheText)
{
    AurvelProcessor processor;
    ListenAccess::picks (processor.getListen()) = somePicks();
    ListenAccess::currentPick (processor.getListen()) = 2;
    ListenAccess::status (processor.getListen()) = "SOMETHING";
    // A control tick: with no state load noted, the picks stay.
    processor.updateListen();
    EXPECT_EQ (processor.getListen().getPicks().size(), 3u);

    processor.getListen().noteStateLoad();
    processor.updateListen();
    EXPECT_TRUE (processor.getListen().getPicks().empty());
    EXPECT_EQ (processor.getListen().getCurrentPick(), -1);
    EXPECT_EQ (processor.getListen().snapshot().status, "SOMETHING");
}

TEST (ListenState, ARefusedBackgroundThreadLeavesListenUsable)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    // Throws what std::thread itself throws when the system has no thread to give.
    processor.getListen().setThreadLauncher (
        [] (std::function<void()>) -> std::thread
        { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); });

    // At -20 LUFS the song passes the loudness gate, so the tick gets as far as starting a build.
    // The failure is settled within that same tick, which is why nothing waits here.
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -20.0));
    EXPECT_FALSE (processor.getListen().snapshot().building);
    EXPECT_EQ (processor.getListen().snapshot().status, "COULD NOT BUILD THE PICKS. TRY LISTEN AGAIN");
    EXPECT_TRUE (processor.getListen().getPicks().empty());

    // A press is ignored while building, so an accepted one proves that the failed start left no
    // build flagged.
    processor.requestListen();
    EXPECT_EQ (processor.getListen().snapshot().status, "");
    EXPECT_TRUE (processor.getChain().getCapture().isRequested());
}

} // namespace
} // namespace aurvel
