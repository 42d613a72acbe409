// The hold that keeps the message thread out of a processor while a host thread destroys it.

#include <AurvelProcessor.h>
#include <MessageThreadHold.h>

#include <MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace aurvel
{
namespace
{
using Clock = std::chrono::steady_clock;

bool pumpUntil (const std::atomic<bool>& flag, int timeoutMs)
{
    return messageloop::pumpUntil ([&flag] { return flag.load(); }, timeoutMs);
}

TEST (MessageThreadHoldThreaded, OnTheMessageThreadItReturnsAtOnceAndParksNothing)
{
    std::atomic<bool> ran{false};
    {
        MessageThreadHold hold;
        const auto start = Clock::now();
        hold.engage (2000);
        EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (500));
    }
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    pumpUntil (ran, 2000);
    EXPECT_TRUE (ran);
}

TEST (MessageThreadHoldThreaded, FromAnotherThreadTheMessageThreadWaitsUntilTheHoldGoes)
{
    std::atomic<bool> laterCallRan{false}, ranWhileHeld{true}, done{false};
    std::thread host (
        [&]
        {
            {
                MessageThreadHold hold;
                hold.engage (5000);
                juce::MessageManager::callAsync ([&] { laterCallRan = true; });
                // The message thread keeps pumping, so only a parked one leaves the call waiting.
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                ranWhileHeld = laterCallRan.load();
            }
            done = true;
        });

    pumpUntil (done, 10000);
    pumpUntil (laterCallRan, 5000);
    host.join();
    EXPECT_FALSE (ranWhileHeld) << "a call posted while the hold was engaged ran before it went";
    EXPECT_TRUE (laterCallRan);
}

TEST (MessageThreadHoldThreaded, AMessageThreadThatRunsNoLoopCostsOnlyTheTimeout)
{
    std::atomic<bool> done{false};
    Clock::duration waited{};
    std::thread host (
        [&]
        {
            MessageThreadHold hold;
            const auto start = Clock::now();
            hold.engage (200);
            waited = Clock::now() - start;
            done = true;
        });
    host.join(); // the message thread is blocked here, as a host's would be
    EXPECT_TRUE (done);
    EXPECT_GE (waited, std::chrono::milliseconds (150));

    // The posted call runs later and passes straight through, since its hold is gone.
    std::atomic<bool> after{false};
    juce::MessageManager::callAsync ([&after] { after = true; });
    pumpUntil (after, 2000);
    EXPECT_TRUE (after);
}

TEST (MessageThreadHoldThreaded, ProcessorsDestroyedOnAHostThreadWhileTheirTimersRun)
{
    for (int i = 0; i < 20; ++i)
    {
        auto processor = std::make_unique<AurvelProcessor>();
        processor->prepareToPlay (48000.0, 512);
        messageloop::pumpMessages (30); // lets the timers start ticking
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                processor.reset();
                done = true;
            });
        pumpUntil (done, 5000);
        host.join();
        ASSERT_TRUE (done) << i;
    }
}

} // namespace
} // namespace aurvel
