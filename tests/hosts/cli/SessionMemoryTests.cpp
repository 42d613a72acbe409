// A session's resident memory settles: minutes of audio through one processor with parameter moves,
// state saves and loads and program changes must not keep adding to it. A leak check, not a timing.

#include <ResidentMemory.h>
#include <SessionWorkload.h>

#include <gtest/gtest.h>

#include <vector>

namespace aurvel::memory::test
{
namespace
{
TEST (SessionMemory, StaysPutAfterTheFirstMinute)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own bookkeeping grows with every allocation";
#endif
    ASSERT_TRUE (readResidentMemory().valid()) << "no /proc/self/status";

    SessionPlan plan;
    plan.minutes = 4;
    std::vector<ResidentMemory> afterMinute;
    runSession (plan, [&afterMinute] (int) { afterMinute.push_back (readResidentMemory()); });
    ASSERT_EQ (afterMinute.size(), 5u);

    // The first minute fills the caches and the allocator's pools; after it, three minutes hold 540 blocks
    // a second, 180 parameter moves, 9 state loads and 6 program changes.
    constexpr long boundKb = 1024;
    for (size_t minute = 2; minute < afterMinute.size(); ++minute)
    {
        EXPECT_LT (afterMinute[minute].rssKb - afterMinute[1].rssKb, boundKb) << "minute " << minute;
        EXPECT_LT (afterMinute[minute].anonKb - afterMinute[1].anonKb, boundKb) << "minute " << minute;
    }
}

} // namespace
} // namespace aurvel::memory::test
