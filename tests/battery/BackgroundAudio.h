#pragma once

// An audio thread, as a host runs one, feeding noise through an instance until stopped, with the
// heap watched inside every call to the instance after the first.

#include "OutputScan.h"
#include "RealtimeWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace aurvel::battery
{

class BackgroundAudio
{
public:
    // The instance must already be prepared for at least blockSize samples. beforeBlock, if given,
    // runs on the audio thread before each block, outside the watch, as a host's automation does.
    BackgroundAudio (juce::AudioPluginInstance& instance, int blockSize, float level = 0.7f,
                     std::function<void (long block)> beforeBlock = {});
    ~BackgroundAudio();

    BackgroundAudio (const BackgroundAudio&) = delete;
    BackgroundAudio& operator= (const BackgroundAudio&) = delete;

    void stop();

    // Pumps the message loop until the audio thread has run this many more blocks.
    bool waitForBlocks (int count, int timeoutMs = 10000);

    long blocksProcessed() const noexcept { return blocks.load(); }

    // Every block's output folded into one scan, read after stop().
    OutputScan outputSeen() const;

    // What the audio thread did to the heap inside the instance's calls after the first.
    realtime::Counts heapAfterFirstBlock() const;

private:
    void run (int blockSize, float level);

    juce::AudioPluginInstance& instance;
    std::atomic<bool> keepGoing{true};
    std::atomic<long> blocks{0};
    mutable std::mutex scanLock; // taken by the test's audio thread after each block, never by the plug-in
    OutputScan seen;
    realtime::Counts heap;
    std::function<void (long)> beforeBlock;
    std::thread thread;
};

} // namespace aurvel::battery
