#include "AurvelProcessor.h"

#include <LoudnessMeasurement.h>
#include <PickBuilder.h>
#include <PickFitting.h>
#include <PickJob.h>
#include <SongAnalysis.h>
#include <StatusLine.h>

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

void AurvelProcessor::requestListen()
{
    if (building.load())
        return;

    statusText = {};
    listenLastProgress = -1;
    listenStallTicks = 0;

    chain.captureDone = false;
    chain.capture.startRequested = true;
}

void AurvelProcessor::updateListen()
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
            selectPick (0);
        }
        return;
    }

    auto& capture = chain.capture;

    if (!building.load() && chain.captureDone.exchange (false))
    {
        const std::lock_guard<std::mutex> captureLock (captureMutex);
        const float* buffers[2] = {capture.buffers[0].data(), capture.buffers[1].data()};
        heardLufs = measureLoudness (buffers, chain.getNumChannels(), capture.capacity, chain.getSampleRate());

        if (heardLufs < quietestListenLufs)
        {
            statusText = statusTexts::tooQuiet;
            return;
        }

        building = true;
        picksFitted = 0;
        statusText = statusTexts::building;
        if (builderThread.joinable())
            builderThread.join();

        auto job = std::make_unique<PickJob>();
        job->capture[0] = capture.buffers[0];
        job->capture[1] = capture.buffers[1];
        job->length = capture.capacity;
        job->channels = chain.getNumChannels();
        job->sampleRate = chain.getSampleRate();
        job->snapshot = makePresetFromCurrent();
        job->locks = getTabLocks();
        job->targetLufs = getTargetLufs();
        job->stateLoadCount = stateLoadCount.load();

        try
        {
            auto* handedOver = job.get();
            builderThread = listenThreadLauncher ([this, handedOver] { buildPicks (handedOver); });
            job.release();
        }
        catch (const std::exception&)
        {
            // No thread, no build: LISTEN must stay usable.
            building = false;
            statusText = statusTexts::couldNotBuild;
        }
    }

    if (capture.startRequested.load() || capture.capturing.load())
    {
        const int progress = (int) ((float) chain.getCaptureProgress() * 1000000.0f);
        if (progress != listenLastProgress)
        {
            listenStallTicks = 0;
            listenLastProgress = progress;
            return;
        }

        if (++listenStallTicks > stallTicksBeforeGivingUp)
        {
            capture.startRequested = false;
            capture.capturing = false;
            chain.captureDone = false;
            statusText = statusTexts::pressPlay;
        }
    }
}

void AurvelProcessor::selectPick (int index)
{
    if (picks.empty())
        return;

    const int n = (int) picks.size();
    const int i = (n + index % n) % n;
    currentPick = i;
    const auto& pick = picks[(size_t) i];

    auto preset = makePresetFromCurrent();
    for (int k = 0; k < numParameters; ++k)
    {
        // Ceiling, limiter mode, mix and target stay as the user set them.
        if (k == pCeiling || k == pLimit || k == pMix || k == pTarget)
            continue;
        preset.values[(size_t) k] = pick.values[(size_t) k];
    }
    preset.name = "PICK " + juce::String (i + 1) + " " + pick.name;
    applyPreset (preset);

    statusText = formatPickReport (picksHeardLufs, i, n, pick);
}

void AurvelProcessor::buildPicks (PickJob* jobToOwn)
{
    const std::unique_ptr<PickJob> job (jobToOwn);
    std::vector<Pick> results;

    try
    {
        const auto profile = analyseSong (*job);
        results = makePicks (profile, job->snapshot, job->locks, job->targetLufs);
        fitPicks (results, *job, stopPickWorkers, picksFitted, listenThreadLauncher);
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
