// Host calls from other threads while an audio thread runs: state saved and restored from a
// background thread, with and without the editor open, parameters set from the message thread,
// and programs picked from a background thread.

#include "BackgroundAudio.h"
#include "BatteryHost.h"
#include "StateSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace aurvel::battery
{
namespace
{

// Runs work on a thread of its own while the message thread keeps pumping, as a host's would.
bool runOffTheMessageThread (const std::function<void()>& work, int timeoutMs = 60000)
{
    // The worker sets this and the message thread polls it inside pumpUntil, so it has to be
    // atomic.
    std::atomic<bool> done{false};
    std::thread worker (
        [&]
        {
            work();
            done = true;
        });
    const bool finished = pumpUntil ([&] { return done.load(); }, timeoutMs);
    // The join comes after a timeout too, because the worker still refers to done and work. A
    // false result therefore means that the work ended too late, not that it was left running.
    worker.join();
    return finished;
}

class ThreadedHost : public testing::TestWithParam<Format>
{
protected:
    // Two different saved states, made on the message thread before the threads start.
    void makeStates (juce::AudioPluginInstance& instance)
    {
        randomiseSettings (instance, 501u);
        stateA = saveState (instance);
        randomiseSettings (instance, 502u);
        // The instance is left with the settings of stateB, so the first restore, of stateA, makes
        // it change its settings.
        stateB = saveState (instance);
    }

    // A failed ASSERT in here returns from this helper only; the calling test still goes on to
    // stop the audio thread and check its output.
    void saveAndRestoreFromAnotherThread (juce::AudioPluginInstance& instance, BackgroundAudio& audio)
    {
        ASSERT_TRUE (audio.waitForBlocks (10));
        // A plain int is enough: only the worker writes it, and it is read after
        // runOffTheMessageThread has joined that worker.
        int emptySaves = 0;
        ASSERT_TRUE (runOffTheMessageThread (
            [&]
            {
                for (int round = 0; round < 20; ++round)
                {
                    juce::MemoryBlock saved;
                    instance.getStateInformation (saved);
                    if (saved.getSize() == 0)
                        ++emptySaves;
                    // Even rounds restore stateA and odd ones stateB. Round 19 is the last, so the
                    // instance must end on stateB, which is what the final check compares with.
                    const auto& next = round % 2 == 0 ? stateA : stateB;
                    instance.setStateInformation (next.getData(), (int) next.getSize());
                }
            }))
            << "the background thread's state calls never finished";
        EXPECT_EQ (emptySaves, 0);
        EXPECT_TRUE (audio.waitForBlocks (10)) << "the audio thread stalled";

        // The last state restored is the one the instance now saves.
        pumpUntil ([] { return false; }, 200);
        EXPECT_TRUE (saveState (instance) == stateB);
    }

    juce::MemoryBlock stateA, stateB;
};

// Covers the calls without an editor. The block size given to BackgroundAudio is the 64 that
// prepare was told.
TEST_P (ThreadedHost, StateSavedAndRestoredFromABackgroundThreadWhileAudioRuns)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 48000.0, 64);
    makeStates (*plugin);

    BackgroundAudio audio (*plugin, 64);
    saveAndRestoreFromAnotherThread (*plugin, audio);
    // The audio is stopped first, so that the scan covers the whole run.
    audio.stop();
    const auto scan = audio.outputSeen();
    EXPECT_TRUE (scan.clean()) << scan.describe();
}

TEST_P (ThreadedHost, StateSavedAndRestoredFromABackgroundThreadWithTheEditorOpen)
{
    // Only LV2 can be skipped here; a VST3 without an editor fails at the null check below.
    if (GetParam() == Format::lv2 && !builtLv2BundleHasUi())
        GTEST_SKIP() << "the LV2 bundle declares no UI";
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 44100.0, 128);
    makeStates (*plugin);

    // The test owns the editor. Declared after the plug-in, it is destroyed before it even when an
    // ASSERT leaves the test early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages (100);
    BackgroundAudio audio (*plugin, 128);
    saveAndRestoreFromAnotherThread (*plugin, audio);
    audio.stop();
    // The LV2 editor's X embedding leaves unguarded calls posted to itself, as in the editor tests.
    EXPECT_TRUE (deleteBehindPostedCalls (editor)) << "the message loop never reached the editor's delete";
    // Lets messages left over from the editor's delete run while the plug-in still exists.
    pumpMessages (20);
    const auto scan = audio.outputSeen();
    EXPECT_TRUE (scan.clean()) << scan.describe();
}

// Sends 3000 single changes to randomly chosen parameters while blocks of 32 samples are
// processed. The fixed seed repeats the same changes on each run.
TEST_P (ThreadedHost, ParametersSetFromTheMessageThreadWhileAnotherThreadProcesses)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 96000.0, 32);
    BackgroundAudio audio (*plugin, 32);
    ASSERT_TRUE (audio.waitForBlocks (10));

    std::mt19937 random (12u);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    const auto parameters = plugin->getParameters();
    for (int round = 0; round < 3000; ++round)
    {
        // The remainder needs at least one parameter. The unsigned cast keeps the arithmetic
        // unsigned, so the index stays between 0 and size - 1.
        auto* parameter = parameters[(int) (random() % (unsigned) parameters.size())];
        // Each value is sent inside its own gesture, as a host expects of a change made by hand,
        // so begin and end must stay paired.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (anyValue (random));
        parameter->endChangeGesture();
        // Rounds 0, 50, 100 and so on to 2950 pump the message loop, 60 times in all, so posted
        // work is handled between bursts of changes.
        if (round % 50 == 0)
            pumpMessages (1);
    }
    EXPECT_TRUE (audio.waitForBlocks (10)) << "the audio thread stalled";
    audio.stop();
    const auto scan = audio.outputSeen();
    EXPECT_TRUE (scan.clean()) << scan.describe();
}

TEST_P (ThreadedHost, ProgramsPickedFromABackgroundThreadWhileAudioRuns)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 48000.0, 256);
    BackgroundAudio audio (*plugin, 256);
    ASSERT_TRUE (audio.waitForBlocks (10));

    const int programs = plugin->getNumPrograms();
    // Written by the worker and read here after the join, so it needs no lock. It holds the pick
    // of the 60th round by then.
    int last = -1;
    ASSERT_TRUE (runOffTheMessageThread (
        [&]
        {
            std::mt19937 random (13u);
            for (int round = 0; round < 60; ++round)
            {
                last = (int) (random() % (unsigned) programs);
                plugin->setCurrentProgram (last);
                // Waits 2 to 21 ms, so programs are picked at uneven distances from the audio
                // blocks.
                std::this_thread::sleep_for (std::chrono::milliseconds (2 + (int) (random() % 20)));
            }
        }));
    // The pick may take effect only after messages have run, so the current program is polled for
    // up to 3 seconds rather than read once.
    EXPECT_TRUE (pumpUntil ([&] { return plugin->getCurrentProgram() == last; }, 3000))
        << "the last program picked, " << last << ", never became current";
    EXPECT_TRUE (audio.waitForBlocks (10)) << "the audio thread stalled";
    audio.stop();
    const auto scan = audio.outputSeen();
    EXPECT_TRUE (scan.clean()) << scan.describe();
}

// Runs each test above once per format.
INSTANTIATE_TEST_SUITE_P (Formats, ThreadedHost, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
