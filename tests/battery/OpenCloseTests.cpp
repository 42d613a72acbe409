// Instances opened and closed over and over, cold and warm, several at once, and prepared
// again at a new rate without a release in between.

#include "BatteryHost.h"
#include "BatterySignals.h"
#include "OutputScan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel::battery
{
namespace
{

constexpr int openCloseRounds = 20;

// The latency the plug-in must report: 1.5 ms rounded to whole samples, plus 16. At 44100 Hz that
// is 66.15, so 66 + 16 = 82; at 192000 Hz it is 288 + 16 = 304. These constants restate the
// plug-in's own latency and must change together with it.
int expectedLatency (double sampleRate)
{
    return std::max (1, (int) std::lround (0.0015 * sampleRate)) + 16;
}

// A few blocks of loud noise; returns what came out.
OutputScan processNoise (juce::AudioPluginInstance& instance, int blocks, int blockSize, std::uint32_t seed)
{
    // Exactly blocks * blockSize samples long, so the run splits into full blocks. Processing
    // overwrites the noise, so the scan sees only output, including the first block after a
    // prepare.
    juce::AudioBuffer<float> buffer (2, blocks * blockSize);
    fillNoise (buffer, 0.9f, seed);
    processInBlocks (instance, buffer, blockSize);
    return scanOutput (buffer);
}

class OpenClose : public testing::TestWithParam<Format>
{
};

TEST_P (OpenClose, ColdOpenAndCloseTwentyTimes)
{
    for (int round = 0; round < openCloseRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto plugin = openPlugin (GetParam(), 48000.0, 512, Start::cold);
        // A failed open leaves the whole test, not just this round, since nothing below may
        // dereference an empty plugin.
        ASSERT_TRUE (plugin);
        EXPECT_EQ (plugin->getName(), "Aurvel");
        EXPECT_EQ (productParameters (*plugin).size(), 17);
        plugin.close();
    }
}

TEST_P (OpenClose, WarmOpenProcessReleaseAndCloseTwentyTimes)
{
    for (int round = 0; round < openCloseRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto plugin = openPlugin (GetParam());
        ASSERT_TRUE (plugin);
        prepare (*plugin, 48000.0, 512);
        // The round is the seed, so each reopened instance gets different noise, yet a failing
        // round can be repeated exactly.
        const auto scan = processNoise (*plugin, 8, 512, (std::uint32_t) round);
        EXPECT_TRUE (scan.clean()) << scan.describe();
        plugin->releaseResources();
        plugin.close();
    }
}

TEST_P (OpenClose, SeveralInstancesLiveSideBySideAndCloseInAnyOrder)
{
    std::vector<LoadedPlugin> plugins;
    for (int i = 0; i < 4; ++i)
    {
        plugins.push_back (openPlugin (GetParam()));
        ASSERT_TRUE (plugins.back());
        // Neighbours run at different rates, 44100 Hz for 0 and 2 and 96000 Hz for 1 and 3, so
        // state leaking between instances of one process has a chance to show.
        prepare (*plugins.back(), i % 2 == 0 ? 44100.0 : 96000.0, 256);
    }
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < plugins.size(); ++i)
        {
            // The instances take turns block run by block run, and round * 10 + i gives each run
            // its own seed: 0 to 3, then 10 to 13, then 20 to 23.
            const auto scan = processNoise (*plugins[i], 4, 256, (std::uint32_t) (round * 10 + i));
            EXPECT_TRUE (scan.clean()) << "instance " << i << ": " << scan.describe();
        }

    // The closing order 1, 3, 0, 2 is neither the order of opening nor its reverse. Instance 0
    // runs once more in between, to show that closing its neighbours took nothing it still needs.
    plugins[1].close();
    plugins[3].close();
    const auto scan = processNoise (*plugins[0], 4, 256, 99u);
    EXPECT_TRUE (scan.clean()) << scan.describe();
    plugins[0].close();
    plugins[2].close();
}

TEST_P (OpenClose, ClosesWhilePreparedWithoutARelease)
{
    for (int round = 0; round < 5; ++round)
    {
        auto plugin = openPlugin (GetParam());
        ASSERT_TRUE (plugin);
        prepare (*plugin, 44100.0, 1024);
        // The scan is dropped on purpose of the test's subject: the blocks only put the instance
        // into a running state before it is closed.
        processNoise (*plugin, 2, 1024, 7u);
        plugin.close();
    }
}

class Lifecycle : public testing::TestWithParam<Format>
{
};

TEST_P (Lifecycle, PreparedAgainAtANewRateWithoutReleaseReportsTheNewLatencyAndRunsClean)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);

    // Paired by index with the block sizes below. The rate goes up and down, and the last two
    // entries share 48000 Hz, so that step changes only the block size, from 333 to 512.
    const double rates[] = {44100.0, 96000.0, 22050.0, 192000.0, 48000.0, 48000.0};
    const int blockSizes[] = {512, 64, 4096, 1, 333, 512};
    for (size_t i = 0; i < std::size (rates); ++i)
    {
        SCOPED_TRACE ("prepare " + std::to_string (i) + " at " + std::to_string ((int) rates[i]) + " Hz, block " +
                      std::to_string (blockSizes[i]));
        prepare (*plugin, rates[i], blockSizes[i]);
        // About 50 ms of audio, but at least one block. 44100 Hz in blocks of 512 gives 2205 / 512
        // = 4 blocks; 22050 Hz in blocks of 4096 gives 1102 / 4096 = 0, raised to 1. Each run is
        // longer than the expected latency, which the peak check below relies on.
        const int blocks = std::max (1, (int) (0.05 * rates[i]) / blockSizes[i]);
        const auto scan = processNoise (*plugin, blocks, blockSizes[i], (std::uint32_t) i);
        EXPECT_TRUE (scan.clean()) << scan.describe();
        // Silence passes the clean check, because zeros are neither non-finite nor subnormal, so
        // the peak has to be tested separately.
        EXPECT_GT (scan.peak, 0.0f) << "the plug-in went silent after being prepared again";

        // An LV2 host learns the latency from the plug-in's output port, so only after a block.
        const int expected = expectedLatency (rates[i]);
        // The result is ignored because the expectation below repeats the comparison and prints
        // the actual latency if the wait timed out.
        pumpUntil ([&] { return plugin->getLatencySamples() == expected; }, 2000);
        EXPECT_EQ (plugin->getLatencySamples(), expected);
    }
}

TEST_P (Lifecycle, ReleasedTwiceAndPreparedAgainKeepsWorking)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    // This release comes before any prepare, so the instance must accept it with nothing to
    // release.
    plugin->releaseResources();
    prepare (*plugin, 48000.0, 512);
    processNoise (*plugin, 4, 512, 1u);
    plugin->releaseResources();
    plugin->releaseResources();
    prepare (*plugin, 88200.0, 128);
    // 40 blocks of 128 are 5120 samples, far beyond the expected 148 samples of latency at 88200
    // Hz, which alone outlast the first block.
    const auto scan = processNoise (*plugin, 40, 128, 2u);
    EXPECT_TRUE (scan.clean()) << scan.describe();
    EXPECT_GT (scan.peak, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, OpenClose, testing::Values (Format::vst3, Format::lv2), formatTestName);
INSTANTIATE_TEST_SUITE_P (Formats, Lifecycle, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
