// The loaded bundles on a host's audio thread, at every rate and block size the audio tests run,
// with parameters automated before every block and programs picked on the message thread while
// audio runs: after the first block, not one heap allocation or free on that thread. The battery's
// own exported operator new and malloc count them, and the bundles' calls bind to those.

#include "AudioGrid.h"
#include "BackgroundAudio.h"
#include "BatteryHost.h"
#include "RealtimeWatch.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace aurvel::battery
{
namespace
{

// The end of the path of the shared library each format loads from its bundle.
std::string loadedLibrary (Format format)
{
    return format == Format::vst3 ? "/Aurvel.so" : "/libAurvel.so";
}

class AudioThreadHeap : public testing::TestWithParam<Format>
{
};

TEST_P (AudioThreadHeap, TheBundlesOwnHeapCallsReachTheCountingHooks)
{
    if (!realtime::callersAreKnown())
        GTEST_SKIP() << "the sanitizer's allocator hooks count every call wherever it binds, but not who made it";
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    ASSERT_TRUE (realtime::watchCallsFrom (loadedLibrary (GetParam())))
        << loadedLibrary (GetParam()) << " is not among the loaded libraries";

    // Preparing sizes the plug-in's buffers in its own code, on this thread.
    realtime::Counts seen;
    {
        realtime::ScopedWatch watch;
        prepare (*plugin, 44100.0, 256);
        plugin->releaseResources();
        prepare (*plugin, 96000.0, 1024);
        seen = watch.counts();
    }
    EXPECT_GT (seen.libraryAllocations, 0) << realtime::describe (seen);
    EXPECT_GT (seen.libraryDeallocations, 0) << realtime::describe (seen);
}

TEST_P (AudioThreadHeap, NoAllocationOrFreeAfterTheFirstBlockWithAutomationAndProgramChanges)
{
    ASSERT_TRUE (realtime::hooksAreLive()) << "the heap is not counted";
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    realtime::watchCallsFrom (loadedLibrary (GetParam()));
    const auto parameters = productParameters (*plugin);
    ASSERT_FALSE (parameters.isEmpty());
    const int programs = plugin->getNumPrograms();
    ASSERT_GT (programs, 1);

    int program = 0;
    std::uint32_t seed = 1;
    for (double rate : gridSampleRates)
        for (int blockSize : gridBlockSizes)
        {
            prepare (*plugin, rate, blockSize);
            std::mt19937 random (seed++);
            std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
            // Two parameters move before every block, as automation lanes would move them.
            BackgroundAudio audio (*plugin, blockSize, 0.7f,
                                   [&] (long)
                                   {
                                       for (int i = 0; i < 2; ++i)
                                           parameters[(int) (random() % (unsigned) parameters.size())]->setValue (
                                               anyValue (random));
                                   });
            EXPECT_TRUE (audio.waitForBlocks (2));
            for (int change = 0; change < 2; ++change)
            {
                program = (program + 1 + change) % programs;
                plugin->setCurrentProgram (program);
                EXPECT_TRUE (audio.waitForBlocks (3));
            }
            audio.stop();

            const auto heap = audio.heapAfterFirstBlock();
            EXPECT_TRUE (heap.heapUntouched())
                << formatName (GetParam()) << " at " << rate << " Hz in blocks of " << blockSize << ", over "
                << audio.blocksProcessed() << " blocks: " << realtime::describe (heap);
            plugin->releaseResources();
        }
}

INSTANTIATE_TEST_SUITE_P (Formats, AudioThreadHeap, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
