/*
 * Checks the search that gives each pick the push at which the rendered song lands on the pick's
 * loudness. A synthesised song becomes a job in jobFrom, and picksFor analyses it and makes the
 * picks; fitPush and fitPickPush then fit one pick, while fitPicks shares a list among workers.
 * Results are held against renders on both sides of the crossing, against recorded pushes and,
 * with threads, against the pushes of a plain loop.
 */
#include "ListenSignals.h"

#include <FactoryPreset.h>
#include <PickBuilder.h>
#include <PickFitting.h>
#include <PickJob.h>
#include <PickRender.h>
#include <SongAnalysis.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ios>
#include <system_error>

namespace aurvel
{
namespace
{
// The push range 0 to 2 halved eleven times leaves an interval 2/2048 wide, and the result is its
// middle. If each trial is too quiet, the interval ends at the top of the range; if each is too
// loud, at the bottom. Both percentages are exact as floats, so the tests can compare with
// EXPECT_EQ.
constexpr float everyTrialTooQuiet = 199.951171875f; // (2 - 2/2048 + 2) / 2, in percent
constexpr float everyTrialTooLoud = 0.048828125f;    // (0 + 2/2048) / 2, in percent

PickJob jobFrom (const listentest::StereoSignal& signal, double sampleRate)
{
    PickJob job;
    job.capture[0] = signal.left;
    job.capture[1] = signal.right;
    job.length = signal.length();
    job.sampleRate = sampleRate;
    job.snapshot = presetWithDefaults ("DEFAULT", "", 100.0f);
    return job;
}

// Analyses the song and makes the picks without fitting them: their push is still 100, which the
// stop test relies on.
std::vector<Pick> picksFor (const PickJob& job, double target = -14.0)
{
    return makePicks (analyseSong (job), job.snapshot, 0, target);
}

// Lets the first `allowed` launches through and refuses the rest. fetch_add returns the count
// before adding, so with allowed = 1 call 0 starts a thread and call 1 throws. The counter is held
// by reference and must outlive the launcher.
ThreadLauncher failingAfter (int allowed, std::atomic<int>& calls)
{
    return [allowed, &calls] (std::function<void()> body)
    {
        if (calls.fetch_add (1) >= allowed)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (body));
    };
}

TEST (PickFitting, UsesHalfTheHardwareThreadsBetweenOneAndFour)
{
    // Zero is what the standard library reports when it cannot tell the thread count. Halves round
    // down before the limits apply: 3 gives 1, 9 gives 4, and 64 would give 32 but is held at 4.
    const struct
    {
        unsigned hardware;
        int workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 3}, {8, 4}, {9, 4}, {64, 4}};
    for (const auto& c : cases)
        EXPECT_EQ (fittingWorkerCount (c.hardware), c.workers) << c.hardware;
}

TEST (PickFitting, ATargetOutOfReachEndsAtTheEndsOfTheRange)
{
    const double rate = 22050.0;
    const auto job = jobFrom (listentest::synthesiseMix (rate, 1.5), rate);
    Pick pick = picksFor (job).front();

    // The pick's own aim is overwritten with one that no push can reach: here far too loud, below
    // far too quiet.
    pick.landedLufs = 10.0;
    const auto tooQuiet = fitPickPush (pick, job);
    EXPECT_EQ (tooQuiet.push, everyTrialTooQuiet);
    EXPECT_FALSE (tooQuiet.alreadyLouderLufs);

    pick.landedLufs = -100.0;
    const auto tooLoud = fitPickPush (pick, job);
    EXPECT_EQ (tooLoud.push, everyTrialTooLoud);
    ASSERT_TRUE (tooLoud.alreadyLouderLufs);
    // Renders once more at the push that was found. The reported loudness must equal this render
    // exactly, so it has to belong to the returned push and not to an earlier trial. Chain
    // settings take a fraction, hence the division by 100.
    auto settings = makePickChainSettings (pick);
    settings.push = everyTrialTooLoud / 100.0f;
    RenderScratch scratch;
    EXPECT_EQ (*tooLoud.alreadyLouderLufs, renderLoudness (job, settings, scratch));
    // Even at almost no push the song is well above -30 LUFS, so an aim of -100 is truly out of
    // reach.
    EXPECT_GT (*tooLoud.alreadyLouderLufs, -30.0);
}

// 33075 zeros are 1.5 seconds at 22050 Hz. No push makes silence louder, so the search must still
// end, at the top of its range.
TEST (PickFitting, ProcessedSilenceIsAlwaysTooQuiet)
{
    const double rate = 22050.0;
    listentest::StereoSignal silence{std::vector<float> (33075), std::vector<float> (33075)};
    const auto job = jobFrom (silence, rate);
    Pick pick = picksFor (job).front();
    EXPECT_EQ (fitPush (pick, job), everyTrialTooQuiet);
}

TEST (PickFitting, TheFittedPushIsWhereTheSongCrossesItsLoudness)
{
    for (double rate : {44100.0, 48000.0})
    {
        const auto job = jobFrom (listentest::synthesiseMix (rate, 6.0), rate);
        for (const auto& pick : picksFor (job, -14.0))
        {
            if (pick.name != "BALANCED" && pick.name != "SMOOTH" && pick.name != "LOUD")
                continue;
            const float push = fitPush (pick, job) / 100.0f;
            // A push at either end would mean that the song never crossed its aim, and the two
            // renders below would then have no crossing to enclose.
            ASSERT_GT (push, 0.01f) << pick.name;
            ASSERT_LT (push, 1.99f) << pick.name;

            auto settings = makePickChainSettings (pick);
            RenderScratch scratch;
            // The last interval is 2/2048 wide around the written push.
            settings.push = push - 0.0005f;
            // Half the last interval is about 0.00049, so a step of 0.0005 lands just outside it
            // on each side: still too quiet below, loud enough above.
            EXPECT_LT (renderLoudness (job, settings, scratch), pick.landedLufs) << pick.name << " at " << rate;
            settings.push = push + 0.0005f;
            EXPECT_GE (renderLoudness (job, settings, scratch), pick.landedLufs) << pick.name << " at " << rate;
        }
    }
}

// The pushes a known mix was fitted to when the chain and the loudness measurement were first written;
// faster code must land on them to the last bit. A deliberate change of the sound writes new ones.
TEST (PickFitting, AKnownMixKeepsItsTenPushesToTheLastBit)
{
    const struct
    {
        double rate;
        float pushes[10];
    } cases[] = {
        {44100.0,
         {0x1.07dep+6f, 0x1.e8acp+5f, 0x1.077ap+6f, 0x1.831cp+5f, 0x1.6922p+6f, 0x1.064ep+6f, 0x1.d524p+5f,
          0x1.0842p+6f, 0x1.00bdp+7f, 0x1.d588p+4f}},
        {48000.0,
         {0x1.08a6p+6f, 0x1.ea3cp+5f, 0x1.07dep+6f, 0x1.83e4p+5f, 0x1.6986p+6f, 0x1.06b2p+6f, 0x1.d5ecp+5f,
          0x1.090ap+6f, 0x1.fc02p+6f, 0x1.d718p+4f}},
    };
    for (const auto& c : cases)
    {
        const auto job = jobFrom (listentest::synthesiseMix (c.rate, 3.0), c.rate);
        const auto picks = picksFor (job, -14.0);
        // Stops before the loop, which indexes ten recorded pushes by pick.
        ASSERT_EQ (picks.size(), 10u);
        for (size_t i = 0; i < picks.size(); ++i)
        {
            const float push = fitPush (picks[i], job);
            // Compared without tolerance. The message prints the push as a hex float, the notation
            // of the table, so the exact bits can be read off.
            EXPECT_EQ (push, c.pushes[i]) << picks[i].name << " at " << c.rate << ": " << std::hexfloat << push;
        }
    }
}

// The job and the expected pushes are made once for the whole suite, since each fit costs many
// renders. Tests read them and change just their own fresh list of picks.
class PickFittingThreaded : public ::testing::Test
{
protected:
    // Short and slow enough to stay cheap under the thread sanitizer, long enough for two gating blocks.
    static constexpr double rate = 8000.0;

    static void SetUpTestSuite()
    {
        // The job comes first because the expected pushes are fitted from it.
        job = new PickJob (jobFrom (listentest::synthesiseMix (rate, 0.8), rate));
        expected = new std::vector<float>();
        for (const auto& pick : picksFor (*job))
            expected->push_back (fitPush (pick, *job));
        // Distinct pushes, or a mix-up between picks would go unnoticed.
        EXPECT_NE (expected->front(), (*expected)[8]);
    }

    static void TearDownTestSuite()
    {
        delete job;
        delete expected;
    }

    // Keeps the order of the list, so a push written to the wrong pick shows up as a difference.
    static std::vector<float> pushesOf (const std::vector<Pick>& picks)
    {
        std::vector<float> pushes;
        for (const auto& p : picks)
            pushes.push_back (p.values[pPush]);
        return pushes;
    }

    // One capture, and the pushes a plain loop over fitPush gives for it.
    static inline PickJob* job = nullptr;
    static inline std::vector<float>* expected = nullptr;
};

// Exact equality can be asked for because a pick's push depends on the pick and the job, not on
// which worker fits it or when.
TEST_F (PickFittingThreaded, AnyWorkerCountGivesTheSamePushes)
{
    const std::atomic<bool> stop{false};
    for (int workers : {1, 2, 4})
    {
        auto picks = picksFor (*job);
        std::atomic<int> fitted{0};
        fitPicks (picks, *job, stop, fitted, workers);
        EXPECT_EQ (fitted.load(), 10) << workers;
        EXPECT_EQ (pushesOf (picks), *expected) << workers;
    }
}

// With 0 allowed, every launch throws and the caller has to fit all ten picks itself. With 1 or 3,
// the threads that did start must not be lost when a later launch fails.
TEST_F (PickFittingThreaded, RefusedWorkersLeaveTheWorkToTheOthersOrTheCaller)
{
    const std::atomic<bool> stop{false};
    for (int allowed : {0, 1, 3})
    {
        std::atomic<int> calls{0};
        auto picks = picksFor (*job);
        std::atomic<int> fitted{0};
        fitPicks (picks, *job, stop, fitted, 4, failingAfter (allowed, calls));
        EXPECT_EQ (fitted.load(), 10) << allowed;
        EXPECT_EQ (pushesOf (picks), *expected) << allowed;
    }
}

// The flag is set before fitPicks is called, so no pick may be claimed: the count stays at 0 and
// each push keeps its unfitted 100.
TEST_F (PickFittingThreaded, AStopBeforeTheFirstClaimLeavesEveryPushAlone)
{
    const std::atomic<bool> stop{true};
    auto picks = picksFor (*job);
    std::atomic<int> fitted{0};
    fitPicks (picks, *job, stop, fitted, 4);
    EXPECT_EQ (fitted.load(), 0);
    for (const auto& p : picks)
        EXPECT_EQ (p.values[pPush], 100.0f) << p.name;
}

} // namespace
} // namespace aurvel
