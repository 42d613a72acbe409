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
    stopPickWorkers = true;
    if (builderThread.joinable())
        builderThread.join();
}

void ListenController::request()
{
    if (building.load())
        return;

    statusText = {};
    lastProgress = -1;
    stallTicks = 0;

    chain.getCapture().request();
}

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
        releaseBuildMemory();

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

    auto& capture = chain.getCapture();

    if (!building.load())
        if (const auto finished = capture.takeFinished())
        {
            heardLufs = measureLoudness (finished->channels(), finished->numChannels(), finished->length(),
                                         finished->sampleRate());

            if (heardLufs < quietestListenLufs)
            {
                statusText = statusTexts::tooQuiet;
                return false;
            }

            startBuild (*finished, startingPoint());
        }

    if (capture.isRequested() || capture.isCapturing())
    {
        const int progress = (int) ((float) capture.progress() * 1000000.0f);
        if (progress != lastProgress)
        {
            stallTicks = 0;
            lastProgress = progress;
            return false;
        }

        if (++stallTicks > stallTicksBeforeGivingUp)
        {
            capture.abandon();
            statusText = statusTexts::pressPlay;
        }
    }
    return false;
}

void ListenController::startBuild (const ListenCapture::Finished& captured, const ListenStart& start)
{
    building = true;
    picksFitted = 0;
    statusText = statusTexts::building;
    if (builderThread.joinable())
        builderThread.join();

    auto job = std::make_unique<PickJob>();
    job->capture[0] = captured.copyOf (0);
    job->capture[1] = captured.copyOf (1);
    job->length = captured.length();
    job->channels = captured.numChannels();
    job->sampleRate = captured.sampleRate();
    job->snapshot = start.snapshot;
    job->locks = start.locks;
    job->targetLufs = start.targetLufs;
    job->stateLoadCount = stateLoadCount.load();

    try
    {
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

const Pick* ListenController::choosePick (int index)
{
    if (picks.empty())
        return nullptr;

    const int n = (int) picks.size();
    currentPick = (n + index % n) % n;
    const auto& pick = picks[(size_t) currentPick];
    statusText = formatPickReport (picksHeardLufs, currentPick, n, pick);
    return &pick;
}

ListenSnapshot ListenController::snapshot() const
{
    const auto& capture = chain.getCapture();

    ListenSnapshot s;
    s.listening = capture.isRequested() || capture.isCapturing();
    s.capturePercent = capture.percentDone();
    s.captureWaiting = capture.isFinished();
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
