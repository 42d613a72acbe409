/*
 * Plays looped noise through a plug-in instance on its own thread, as a host's audio thread would,
 * while the test works on another. For each block, run copies noise, calls the optional callback,
 * processes under a heap watch, scans the output and merges the results under scanLock. The
 * getters copy those results under the same lock, so they may be called while audio runs. stop
 * ends the loop after the current block and joins; the destructor calls it too.
 */
#include "BackgroundAudio.h"

#include "BatteryHost.h"
#include "BatterySignals.h"

namespace aurvel::battery
{

BackgroundAudio::BackgroundAudio (juce::AudioPluginInstance& instanceIn, int blockSize, float level,
                                  std::function<void (long block)> beforeBlockIn) :
    instance (instanceIn),
    beforeBlock (std::move (beforeBlockIn))
{
    // Started in the body, once instance and beforeBlock are set, because run uses both at once.
    thread = std::thread ([this, blockSize, level] { run (blockSize, level); });
}

BackgroundAudio::~BackgroundAudio()
{
    stop();
}

void BackgroundAudio::stop()
{
    keepGoing = false;
    if (thread.joinable())
        thread.join();
}

bool BackgroundAudio::waitForBlocks (int count, int timeoutMs)
{
    const long target = blocks.load() + count;
    // A stopped thread also ends the wait, since no further block could reach the target.
    return pumpUntil ([this, target] { return blocks.load() >= target || !thread.joinable(); }, timeoutMs);
}

OutputScan BackgroundAudio::outputSeen() const
{
    const std::lock_guard<std::mutex> lock (scanLock);
    return seen;
}

realtime::Counts BackgroundAudio::heapAfterFirstBlock() const
{
    const std::lock_guard<std::mutex> lock (scanLock);
    return heap;
}

void BackgroundAudio::run (int blockSize, float level)
{
    // The length is a whole number of blocks, so offset wraps exactly to 0 and no copy runs past
    // the end.
    juce::AudioBuffer<float> noise (2, blockSize * 16);
    fillNoise (noise, level, 4242u);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    while (keepGoing.load())
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, offset, blockSize);
        offset = (offset + blockSize) % noise.getNumSamples();

        if (beforeBlock)
            beforeBlock (blocks.load());

        realtime::Counts inBlock;
        {
            // The watch spans processBlock alone; heap use by the callback or the scan is not
            // counted.
            realtime::ScopedWatch watch;
            instance.processBlock (block, midi);
            inBlock = watch.counts();
        }
        midi.clear();

        const auto scan = scanOutput (block);
        {
            const std::lock_guard<std::mutex> lock (scanLock);
            if (blocks.load() > 0)
                heap += inBlock;
            if (seen.clean() && !scan.clean())
            {
                seen.firstBadChannel = scan.firstBadChannel;
                // Turns the position within the block into one within the run: sample 5 of block 3
                // at 64 samples becomes 197.
                seen.firstBadSample = scan.firstBadSample + (int) blocks.load() * blockSize;
                seen.firstBadValue = scan.firstBadValue;
            }
            seen.nonFinite += scan.nonFinite;
            seen.subnormal += scan.subnormal;
            seen.peak = std::max (seen.peak, scan.peak);
        }
        // Counted only after the merge, so whoever sees the new count also finds that block's
        // results.
        ++blocks;
    }
}

} // namespace aurvel::battery
