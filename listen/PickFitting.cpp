/*
 * Finds each pick's push by bisection, rendering the captured song at trial values and comparing
 * the loudness with the pick's aim. Workers share one vector of picks and claim entries through an
 * atomic counter, so no lock is needed as long as the vector keeps its size. The call that starts
 * them returns only after joining them all.
 */
#include "PickFitting.h"

#include "PickJob.h"
#include "PickRender.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace aurvel
{

int fittingWorkerCount (unsigned hardwareThreads) noexcept
{
    // Integer halving turns 0 and 1 into 0, which the clamp lifts to 1; 7 gives 3 and 16 gives 4.
    return (int) std::clamp (hardwareThreads / 2u, 1u, 4u);
}

PushFit fitPickPush (const Pick& pick, const PickJob& job)
{
    ChainSettings settings = makePickChainSettings (pick);
    const double target = pick.landedLufs;
    RenderScratch scratch;

    const auto pushRange = settingRange (pPush);
    float lo = pushRange.lowest, hi = pushRange.highest;
    bool everTooQuiet = false;
    // Relies on loudness rising with push. Each trial halves the range: from 0 to 1 it tries 0.5,
    // then 0.75 if that was too quiet, and eleven trials leave 1/2048 of the range.
    for (int step = 0; step < fittingSteps; ++step)
    {
        const float push = (lo + hi) * 0.5f;
        settings.push = push;
        const double measured = renderLoudness (job, settings, scratch);
        if (target > measured)
        {
            lo = push; // too quiet: more push
            everTooQuiet = true;
        }
        else
            hi = push;
    }

    PushFit fit;
    fit.push = (lo + hi) * 0.5f * parameterTable()[pPush].unitScale;
    if (!everTooQuiet)
    {
        // Every trial was louder than the aim: the report must say where the floor really lands it.
        settings.push = (lo + hi) * 0.5f;
        // The final midpoint has not been rendered yet, so it needs one more trial.
        const double landed = renderLoudness (job, settings, scratch);
        if (landed > target)
            fit.alreadyLouderLufs = landed;
    }
    return fit;
}

float fitPush (const Pick& pick, const PickJob& job)
{
    return fitPickPush (pick, job).push;
}

void fitWorker (FitWorkerTask* task)
{
    const std::unique_ptr<FitWorkerTask> owned (task);
    auto& picks = *task->picks;

    // Stop is read only between picks; a claimed pick still runs all its trials.
    while (!task->stop->load())
    {
        const int i = task->nextPick->fetch_add (1);
        if (i >= (int) picks.size())
            break;
        auto& pick = picks[(size_t) i];
        const auto fit = fitPickPush (pick, *task->job);
        pick.values[pPush] = fit.push;
        pick.alreadyLouderLufs = fit.alreadyLouderLufs;
        task->fitted->fetch_add (1);
    }
}

void fitPicks (std::vector<Pick>& picks, const PickJob& job, const std::atomic<bool>& stop, std::atomic<int>& fitted,
               int workerCount, const ThreadLauncher& launch)
{
    std::atomic<int> nextPick{0};
    auto makeTask = [&] { return new FitWorkerTask{&stop, &fitted, &nextPick, &picks, &job}; };

    std::vector<std::thread> workers;
    // With room reserved, push_back cannot fail after a thread has started, so the catch below
    // never deletes a task that a running worker owns.
    workers.reserve ((size_t) std::max (workerCount, 1));
    for (int w = 0; w < workerCount; ++w)
    {
        auto* task = makeTask();
        try
        {
            workers.push_back (launch ([task] { fitWorker (task); }));
        }
        catch (const std::exception&)
        {
            // The system refuses more threads: the ones running share the picks.
            delete task;
            break;
        }
    }

    if (workers.empty())
        fitWorker (makeTask());

    // The tasks point to the local nextPick, so no worker may outlive this call.
    for (auto& worker : workers)
        worker.join();
}

void fitPicks (std::vector<Pick>& picks, const PickJob& job, const std::atomic<bool>& stop, std::atomic<int>& fitted,
               const ThreadLauncher& launch)
{
    fitPicks (picks, job, stop, fitted, fittingWorkerCount (std::thread::hardware_concurrency()), launch);
}

} // namespace aurvel
