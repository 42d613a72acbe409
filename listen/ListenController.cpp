/*
 * Turns a captured stretch of a song into picks to step through. request() arms the chain's
 * capture; update(), called repeatedly, measures the finished capture and starts a builder thread,
 * and a later update() takes over its results for choosePick(). The builder works from its own
 * PickJob and publishes through pickResults, raising resultsReady last. building stays set until
 * update() has joined the thread, which keeps captures and builds from overlapping. A changed
 * stateLoadCount discards picks made for the earlier state.
 */
#include "ListenController.h"

#include "LoudnessMeasurement.h"
#include "PickBuilder.h"
#include "PickFitting.h"
#include "PickJob.h"
#include "SongAnalysis.h"
#include "StatusLine.h"

#include <SignalChain.h>

#include <algorithm>
#include <exception>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace aurvel
{
namespace
{
constexpr double quietestListenLufs = -50.0;
// Counted in update() calls, so the real time depends on how often the caller ticks; the 41st call
// in a row without progress gives up.
constexpr int stallTicksBeforeGivingUp = 40;

// The fitting workers' allocator pools would otherwise keep tens of megabytes resident in the host.
void releaseBuildMemory()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}
} // namespace

ListenController::ListenController (SignalChain& chainToWatch) : chain (chainToWatch) {}

ListenController::~ListenController()
{
    stop();
}

void ListenController::stop()
{
    // Set before joining, so that the fitting, which is handed this flag, can end early. The
    // builder uses this object and must finish before it is destroyed.
    stopPickWorkers = true;
    if (builderThread.joinable())
        builderThread.join();
}

void ListenController::request()
{
    // A request during a build is dropped, not queued.
    if (building.load())
        return;

    statusText = {};
    lastProgress = -1;
    stallTicks = 0;

    // Cleared before the start is requested; the other way round could wipe out the new capture's
    // own completion.
    chain.captureDone = false;
    chain.capture.startRequested = true;
}

// Returns true only in the call that takes over new picks. startingPoint is called only when a
// build is about to start.
bool ListenController::update (const std::function<ListenStart()>& startingPoint)
{
    const int loads = stateLoadCount.load();
    if (loads != seenStateLoadCount)
    {
        seenStateLoadCount = loads;
        picks.clear();
        currentPick = -1;
    }

    if (resultsReady.exchange (false))
    {
        if (builderThread.joinable())
            builderThread.join();
        building = false;
        // After the join the job is freed too, so its memory can go back to the system.
        releaseBuildMemory();

        // Compares with the live count, not the one read above, so a load during this very call is
        // noticed.
        if (resultsStateLoadCount != stateLoadCount.load())
        {
            // A state was loaded while the build ran: these picks belong to another song.
            pickResults.clear();
            statusText = {};
        }
        else if (pickResults.empty())
        {
            statusText = statusTexts::couldNotBuild;
        }
        else
        {
            picks = std::move (pickResults);
            pickResults.clear();
            // No capture is measured while a build runs, so `heardLufs` is still the one these came from.
            picksHeardLufs = heardLufs;
            return true;
        }
        return false;
    }

    auto& capture = chain.capture;

    // While a build runs the flag is not consumed, so a finished capture waits.
    if (!building.load() && chain.captureDone.exchange (false))
    {
        // Held through startBuild(), so neither that nor startingPoint() may lock this mutex
        // again.
        const std::lock_guard<std::mutex> captureLock (captureMutex);
        const float* buffers[2] = {capture.buffers[0].data(), capture.buffers[1].data()};
        heardLufs = measureLoudness (buffers, chain.getNumChannels(), capture.capacity, chain.getSampleRate());

        if (heardLufs < quietestListenLufs)
        {
            statusText = statusTexts::tooQuiet;
            return false;
        }

        startBuild (startingPoint());
    }

    if (capture.startRequested.load() || capture.capturing.load())
    {
        // Whole millionths compare exactly: 0.25 becomes 250000.
        const int progress = (int) ((float) chain.getCaptureProgress() * 1000000.0f);
        if (progress != lastProgress)
        {
            stallTicks = 0;
            lastProgress = progress;
            return false;
        }

        if (++stallTicks > stallTicksBeforeGivingUp)
        {
            capture.startRequested = false;
            capture.capturing = false;
            chain.captureDone = false;
            statusText = statusTexts::pressPlay;
        }
    }
    return false;
}

void ListenController::startBuild (const ListenStart& start)
{
    auto& capture = chain.capture;

    building = true;
    picksFitted = 0;
    statusText = statusTexts::building;
    // Assigning to a thread object that is still joinable would terminate the process.
    if (builderThread.joinable())
        builderThread.join();

    auto job = std::make_unique<PickJob>();
    job->capture[0] = capture.buffers[0];
    job->capture[1] = capture.buffers[1];
    job->length = capture.capacity;
    job->channels = chain.getNumChannels();
    job->sampleRate = chain.getSampleRate();
    job->snapshot = start.snapshot;
    job->locks = start.locks;
    job->targetLufs = start.targetLufs;
    job->stateLoadCount = stateLoadCount.load();

    try
    {
        // The job is released only once the launch succeeded; if it throws, the unique_ptr still
        // frees it. The thread may already have deleted the job by then, but release() never
        // touches it.
        auto* handedOver = job.get();
        builderThread = threadLauncher ([this, handedOver] { buildPicks (handedOver); });
        job.release();
    }
    catch (const std::exception&)
    {
        // No thread, no build: LISTEN must stay usable.
        building = false;
        statusText = statusTexts::couldNotBuild;
    }
}

// The returned pointer refers into picks and dies when update() replaces or clears them.
const Pick* ListenController::choosePick (int index)
{
    if (picks.empty())
        return nullptr;

    const int n = (int) picks.size();
    // Wraps both ways: with 3 picks, -1 gives 2 and 3 gives 0.
    currentPick = (n + index % n) % n;
    const auto& pick = picks[(size_t) currentPick];
    statusText = formatPickReport (picksHeardLufs, currentPick, n, pick);
    return &pick;
}

ListenSnapshot ListenController::snapshot() const
{
    const auto& capture = chain.capture;
    const bool requested = capture.startRequested.load();
    const bool capturing = capture.capturing.load();

    ListenSnapshot s;
    s.listening = requested || capturing;
    // The max avoids dividing by zero before any buffer exists.
    s.capturePercent = capturing ? (int) (100.0 * capture.writePosition.load() / std::max (capture.capacity, 1)) : 0;
    s.captureWaiting = chain.captureDone.load();
    s.building = building.load();
    s.picksFitted = picksFitted.load();
    s.status = statusText;
    s.numPicks = (int) picks.size();
    s.currentPick = currentPick;
    s.heardLufs = heardLufs;
    return s;
}

void ListenController::buildPicks (PickJob* jobToOwn)
{
    const std::unique_ptr<PickJob> job (jobToOwn);
    std::vector<Pick> results;

    // An exception leaving a thread's function would end the host process.
    try
    {
        const auto profile = analyseSong (*job);
        results = makePicks (profile, job->snapshot, job->locks, job->targetLufs);
        fitPicks (results, *job, stopPickWorkers, picksFitted, threadLauncher);
    }
    catch (const std::exception&)
    {
        // Publishing no picks tells the timer the build failed, so it never waits forever.
        results.clear();
    }

    // The timer reads the results once it sees the flag, so the flag goes last.
    pickResults = std::move (results);
    resultsStateLoadCount = job->stateLoadCount;
    resultsReady = true;
}

} // namespace aurvel
