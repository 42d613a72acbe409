#pragma once

// Fits every pick's PUSH so that the captured song lands on the pick's loudness.

#include "Setting.h"
#include "ThreadLauncher.h"

#include <atomic>
#include <optional>
#include <vector>

namespace aurvel
{

struct PickJob;

constexpr int fittingSteps = 11;

// Half the hardware threads, at least one and at most four; unknown (0) gives one.
int fittingWorkerCount (unsigned hardwareThreads) noexcept;

// What one fitting worker receives; allocated by fitPicks, freed by the worker when it ends.
struct FitWorkerTask
{
    const std::atomic<bool>* stop = nullptr;
    std::atomic<int>* fitted = nullptr;
    std::atomic<int>* nextPick = nullptr;
    std::vector<Pick>* picks = nullptr;
    const PickJob* job = nullptr;
};

// Claims picks until none are left or stop is set; takes ownership of task.
void fitWorker (FitWorkerTask* task);

struct PushFit
{
    float push = 0.0f;                       // percent
    std::optional<double> alreadyLouderLufs; // as Pick holds it
};

// The push at which the job's capture, rendered with the pick's other settings, crosses its landedLufs; when
// even the floor lands louder, also where the song lands there.
PushFit fitPickPush (const Pick& pick, const PickJob& job);

// The push (percent) alone.
float fitPush (const Pick& pick, const PickJob& job);

// Fits on workerCount threads and returns when all have ended. Picks nobody claimed before stop keep their push.
// When no worker thread can be started, the calling thread fits the picks itself.
void fitPicks (std::vector<Pick>& picks, const PickJob& job, const std::atomic<bool>& stop, std::atomic<int>& fitted,
               int workerCount, const ThreadLauncher& launch = launchStdThread);

// The same, with the worker count the hardware suggests.
void fitPicks (std::vector<Pick>& picks, const PickJob& job, const std::atomic<bool>& stop, std::atomic<int>& fitted,
               const ThreadLauncher& launch = launchStdThread);

} // namespace aurvel
