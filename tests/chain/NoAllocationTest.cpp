#include "SignalChain.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation made while a test has asked for it, so the audio path can be
// shown to allocate nothing.
namespace
{
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new (std::size_t size)
{
    if (counting.load())
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace aurvel
{
namespace
{
TEST (SignalChain, ProcessNeverAllocates)
{
    SignalChain chain;
    chain.prepare (48000.0, 2);
    test::Stereo audio = test::musicLike (48000.0, 8.0, 0.8);

    ChainSettings s = test::settingsWithPush (1.5f);
    s.eqLow = 3.0f;
    s.punch = 0.5f;
    s.hearMode = SameLoud;
    chain.getCapture().request();

    // The counter itself must see an allocation, or the check below would prove nothing.
    counting = true;
    ::operator delete (::operator new (16));
    counting = false;
    ASSERT_EQ (allocations.exchange (0), 1);

    counting = true;
    test::runChain (
        chain, audio,
        [&] (int position)
        {
            ChainSettings changing = s;
            changing.glueMode = (position / 48000) % 4;
            changing.truePeak = (position / 96000) % 2 == 0;
            return changing;
        },
        [] (int block) { return 17 + (block % 5) * 200; });
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_TRUE (chain.getCapture().isFinished());
}
} // namespace
} // namespace aurvel
