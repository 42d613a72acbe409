#pragma once

// LISTEN from the button to the loaded pick: it takes the finished capture off the chain, measures it,
// hands a copy to a background build, watches for a stalled capture and keeps the built picks, the
// status text and the figures that the editor and the command line poll through a snapshot.

#include "Setting.h"
#include "ThreadLauncher.h"

#include <LevelUnits.h>
#include <LoudnessTargets.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace aurvel
{

class SignalChain;
struct PickJob;

// What a build starts from, which only the processor knows: the current values, locks and target.
struct ListenStart
{
    Preset snapshot;
    int locks = 0;
    double targetLufs = loudnessTargets.front().lufs;
};

// What the window and the command line show of LISTEN, read on the message thread.
struct ListenSnapshot
{
    bool listening = false;      // asked for, or capturing
    int capturePercent = 0;      // of the capture under way; 0 until it starts
    bool captureWaiting = false; // captured, not yet taken by the timer
    bool building = false;
    int picksFitted = 0;
    juce::String status;
    int numPicks = 0;
    int currentPick = -1;
    double heardLufs = unmeasuredLufs;
};

class ListenController
{
public:
    explicit ListenController (SignalChain& chainToWatch);
    ~ListenController();

    // Message thread.
    void request();
    // The timer's step; returns true when new picks have come in, which the caller loads from the first.
    bool update (const std::function<ListenStart()>& startingPoint);
    // Makes the pick at index (wrapped around) the current one, with its report as the status, and
    // returns it; nullptr when there are no picks.
    const Pick* choosePick (int index);
    ListenSnapshot snapshot() const;
    const std::vector<Pick>& getPicks() const noexcept { return picks; }
    int getCurrentPick() const noexcept { return currentPick; }

    // Any thread: a loaded state makes the shown picks and a build under way belong to another song.
    void noteStateLoad() noexcept { ++stateLoadCount; }
    int getStateLoadCount() const noexcept { return stateLoadCount.load(); }

    // Held while the chain is prepared, which reallocates the capture the timer copies out.
    std::unique_lock<std::mutex> holdCapture() { return std::unique_lock<std::mutex> (captureMutex); }

    // Tests swap the launcher to rehearse a refused thread.
    void setThreadLauncher (ThreadLauncher launcher) { threadLauncher = std::move (launcher); }

    // Stops the fitting workers and waits for the build thread.
    void stop();

private:
    friend struct ListenAccess; // tests set up what a build would have left

    void startBuild (const ListenStart& start);
    void buildPicks (PickJob* job);

    SignalChain& chain;
    std::mutex captureMutex;

    juce::String statusText;
    std::vector<Pick> picks;
    int currentPick = -1;
    double heardLufs = unmeasuredLufs;
    // The loudness of the capture that `picks` were built from, which their reports give: a refused
    // capture after the build changes `heardLufs` but not where the shown picks came from.
    double picksHeardLufs = unmeasuredLufs;
    int lastProgress = -1;
    int stallTicks = 0;
    int seenStateLoadCount = 0;

    std::thread builderThread;
    ThreadLauncher threadLauncher = launchStdThread;
    std::atomic<bool> building{false};
    std::atomic<int> picksFitted{0};
    std::atomic<bool> resultsReady{false};
    std::atomic<bool> stopPickWorkers{false};
    std::atomic<int> stateLoadCount{0};
    // Written by the build thread before it sets resultsReady, read by the timer after it sees it.
    std::vector<Pick> pickResults;
    int resultsStateLoadCount = 0;

    JUCE_DECLARE_NON_COPYABLE (ListenController)
};

} // namespace aurvel
