// The processor's audio callbacks, watched on the thread that calls them: after the first block
// they never allocate, free, lock a mutex or wait, at any rate and block size, whatever the
// settings do between blocks.

#include "AudioGrid.h"
#include "RealtimeWatch.h"

#include <AurvelProcessor.h>

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace aurvel
{
namespace
{

const auto& sampleRates = battery::gridSampleRates;
const auto& blockSizes = battery::gridBlockSizes;
using realtime::describe;

// Between blocks, off the watch, the settings change the way a host and the editor change them.
void changeSettings (AurvelProcessor& processor, int block, std::mt19937& random)
{
    auto& parameters = processor.getParameters();
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    if (block % 7 == 3)
        for (int i = 0; i < 3; ++i)
            parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost (anyValue (random));
    if (block % 11 == 5)
        processor.setHearMode ((int) (random() % 3));
    if (block % 13 == 8)
        processor.requestListen();
}

TEST (RealtimeWatch, SeesAnAllocationAndALockOnTheWatchedThreadOnly)
{
    ASSERT_TRUE (realtime::hooksAreLive()) << "operator new is not the counting one";
    std::mutex mutex;
    realtime::Counts seen;
    {
        realtime::ScopedWatch watch;
        auto* p = new std::vector<float> (100);
        delete p;
        const std::lock_guard<std::mutex> lock (mutex);
        seen = watch.counts();
    }
    EXPECT_GE (seen.allocations, 2);
    EXPECT_GE (seen.deallocations, 2);
    EXPECT_GE (seen.locks, 1);

    // Work on another thread is not counted against this one.
    realtime::Counts quiet;
    {
        realtime::ScopedWatch watch;
        std::thread other (
            [&]
            {
                std::vector<double> v (1000);
                const std::lock_guard<std::mutex> lock (mutex);
            });
        other.join();
        quiet = watch.counts();
    }
    // Starting and joining a thread allocates here, but nothing the other thread did shows up as a lock.
    EXPECT_EQ (quiet.locks, 0);
}

TEST (RealtimeProcessing, NoAllocationLockOrWaitAfterTheFirstBlockAtAnyRateAndBlockSize)
{
    std::mt19937 random (2024u);
    for (double rate : sampleRates)
        for (int blockSize : blockSizes)
        {
            AurvelProcessor processor;
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            auto fill = [&] (int block)
            {
                // Loud noise, then silence, so the quiet paths and the decay are watched too.
                const bool loud = block % 40 < 25;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, loud ? noise (random) : 0.0f);
            };

            fill (0);
            processor.processBlock (buffer, midi);

            // At least a fifth of a second, and at least a few dozen blocks, of each entry point.
            const int blocks = std::max (48, (int) (0.2 * rate) / blockSize);
            realtime::Counts inProcess, inBypassed;
            for (int block = 1; block <= 2 * blocks; ++block)
            {
                changeSettings (processor, block, random);
                fill (block);
                const bool bypassed = block > blocks;
                realtime::ScopedWatch watch;
                if (bypassed)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
                (bypassed ? inBypassed : inProcess) += watch.counts();
            }
            EXPECT_TRUE (inProcess.none())
                << "processBlock at " << rate << " Hz in blocks of " << blockSize << ": " << describe (inProcess);
            EXPECT_TRUE (inBypassed.none()) << "processBlockBypassed at " << rate << " Hz in blocks of " << blockSize
                                            << ": " << describe (inBypassed);
        }
}

TEST (RealtimeProcessing, BypassedFromTheFirstBlockAndBackAllocatesNothingAfterIt)
{
    // A host may start an instance bypassed, then switch bypass on and off every block.
    AurvelProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlockBypassed (buffer, midi);

    realtime::Counts seen;
    for (int block = 0; block < 400; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, std::sin (0.05f * (float) (block * 256 + i)) * 0.9f);
        realtime::ScopedWatch watch;
        if (block % 2 == 0)
            processor.processBlock (buffer, midi);
        else
            processor.processBlockBypassed (buffer, midi);
        seen += watch.counts();
    }
    EXPECT_TRUE (seen.none()) << describe (seen);
}

} // namespace
} // namespace aurvel
