// The Windows counting hooks see what the processor tests rely on: the watched thread's allocations
// and frees, its std::mutex and framework locks, and its waits, but nothing another thread does.
// (On Windows the threads library locks on the calling thread to start and join a thread, so the
// shared self-test's thread is started and joined outside the watch here.)

#include "RealtimeWatch.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace aurvel
{
namespace
{

TEST (WindowsRealtimeWatch, CountsTheWatchedThreadsAllocationsLocksAndWaits)
{
    ASSERT_TRUE (realtime::hooksAreLive());
    std::mutex mutex;
    std::condition_variable condition;
    juce::CriticalSection section;
    juce::WaitableEvent event;
    realtime::Counts seen;
    {
        realtime::ScopedWatch watch;
        auto* p = new std::vector<float> (100);
        delete p;
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }
        {
            const juce::ScopedLock lock (section);
        }
        event.wait (1);
        std::unique_lock<std::mutex> lock (mutex);
        condition.wait_for (lock, std::chrono::milliseconds (1));
        lock.unlock();
        seen = watch.counts();
    }
    EXPECT_GE (seen.allocations, 2);
    EXPECT_GE (seen.deallocations, 2);
    EXPECT_GE (seen.locks, 3);
    EXPECT_GE (seen.waits, 2);
}

TEST (WindowsRealtimeWatch, CountsNothingThatAnotherThreadDoes)
{
    std::mutex mutex;
    juce::CriticalSection section;
    std::atomic<bool> go{false}, done{false};
    std::thread other (
        [&]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
            {
                std::vector<double> v (100);
                const std::lock_guard<std::mutex> lock (mutex);
                const juce::ScopedLock sectionLock (section);
            }
            done = true;
        });

    realtime::Counts quiet;
    {
        realtime::ScopedWatch watch;
        go = true;
        while (!done.load())
            ; // a spin, which neither locks nor waits
        quiet = watch.counts();
    }
    other.join();
    EXPECT_TRUE (quiet.none()) << quiet.allocations << " allocations, " << quiet.locks << " locks, " << quiet.waits
                               << " waits";
}

} // namespace
} // namespace aurvel
