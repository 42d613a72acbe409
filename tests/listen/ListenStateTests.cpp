#include "ListenDriver.h"

#include <StatusLine.h>

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace listentest;

constexpr double rate = 8000.0; // six seconds are 48000 frames: cheap captures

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

    for (int tick = 1; tick <= 41; ++tick)
    {
        processor.updateListen();
        ASSERT_EQ (processor.statusText, "") << "tick " << tick;
    }
    processor.updateListen();
    EXPECT_EQ (processor.statusText, "PRESS PLAY FIRST, THEN LISTEN");
    EXPECT_FALSE (processor.getChain().capture.startRequested.load());

    // The abandoned capture does not start later when audio arrives.
    play (processor, silence (7.0));
    EXPECT_FALSE (processor.getChain().captureDone.load());
}

TEST (ListenState, AudioThatStopsHalfWayIsAbandonedFortyOneTicksLater)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    const auto song = sineAtLoudness (rate, 7.0, 440.0, -20.0);
    processor.requestListen();
    processor.updateListen();
    play (processor, song, 0, (int) (2.0 * rate));
    EXPECT_TRUE (processor.getChain().capture.capturing.load());

    processor.updateListen(); // sees the progress move
    for (int tick = 1; tick <= 40; ++tick)
        processor.updateListen();
    EXPECT_EQ (processor.statusText, "");
    processor.updateListen();
    EXPECT_EQ (processor.statusText, "PRESS PLAY FIRST, THEN LISTEN");
    EXPECT_FALSE (processor.getChain().capture.capturing.load());
}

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
        ASSERT_EQ (processor.statusText, "") << "tick " << tick;
    }
}

TEST (ListenState, ListenClearsTheStatusAndIsIgnoredWhileBuilding)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    processor.statusText = "PRESS PLAY FIRST, THEN LISTEN";
    processor.requestListen();
    EXPECT_EQ (processor.statusText, "");
    EXPECT_TRUE (processor.getChain().capture.startRequested.load());

    processor.getChain().capture.startRequested = false;
    processor.building = true;
    processor.statusText = "BUILDING 10 PICKS FOR THIS SONG...";
    processor.requestListen();
    EXPECT_EQ (processor.statusText, "BUILDING 10 PICKS FOR THIS SONG...");
    EXPECT_FALSE (processor.getChain().capture.startRequested.load());
    processor.building = false;
}

TEST (ListenState, ASecondPressRestartsTheSixSeconds)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    const auto song = silence (20.0);
    processor.requestListen();
    play (processor, song, 0, (int) (3.0 * rate));
    processor.requestListen();
    const int played = play (processor, song, (int) (3.0 * rate));
    EXPECT_TRUE (processor.getChain().captureDone.load());
    // Six seconds after the second press, rounded up to the block in which the capture fills.
    EXPECT_GE (played, (int) (6.0 * rate));
    EXPECT_LT (played, (int) (6.0 * rate) + 512);
}

TEST (ListenState, SilenceIsTooQuietAndLeavesThePicksAlone)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    processor.picks = somePicks();
    processor.currentPick = 1;

    listenTo (processor, silence (7.0));
    EXPECT_EQ (processor.statusText, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
    EXPECT_FALSE (processor.building.load());
    EXPECT_FALSE (processor.getChain().captureDone.load());
    EXPECT_EQ (processor.picks.size(), 3u);
    EXPECT_EQ (processor.currentPick, 1);
    EXPECT_LT (processor.heardLufs, -50.0);
}

TEST (ListenState, JustUnderMinusFiftyLufsIsTooQuiet)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -50.1));
    EXPECT_NEAR (processor.heardLufs, -50.1, 0.01);
    EXPECT_EQ (processor.statusText, "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN");
    EXPECT_FALSE (processor.building.load());
}

TEST (ListenState, AStateLoadDropsThePicksAtTheNextTickAndKeepsTheText)
{
    AurvelProcessor processor;
    processor.picks = somePicks();
    processor.currentPick = 2;
    processor.statusText = "SOMETHING";
    processor.updateListen();
    EXPECT_EQ (processor.picks.size(), 3u);

    ++processor.stateLoadCount;
    processor.updateListen();
    EXPECT_TRUE (processor.picks.empty());
    EXPECT_EQ (processor.currentPick, -1);
    EXPECT_EQ (processor.statusText, "SOMETHING");
}

TEST (ListenState, ARefusedBackgroundThreadLeavesListenUsable)
{
    AurvelProcessor processor;
    prepare (processor, rate);
    processor.listenThreadLauncher = [] (std::function<void()>) -> std::thread
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };

    listenTo (processor, sineAtLoudness (rate, 7.0, 1000.0, -20.0));
    EXPECT_FALSE (processor.building.load());
    EXPECT_EQ (processor.statusText, "COULD NOT BUILD THE PICKS. TRY LISTEN AGAIN");
    EXPECT_TRUE (processor.picks.empty());

    processor.requestListen();
    EXPECT_EQ (processor.statusText, "");
    EXPECT_TRUE (processor.getChain().capture.startRequested.load());
}

} // namespace
} // namespace aurvel
