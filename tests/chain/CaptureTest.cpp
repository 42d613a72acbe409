/*
 * Checks the capture that records the first six seconds of a chain's input. A request only marks
 * the wish; the next process call starts the capture, and later blocks add to it until the buffer
 * is full. A finished capture can then be taken once, and while it is held a prepare has to wait,
 * as that would change the buffer being read. The tests drive all of this through SignalChain and
 * look at the write position, capacity and buffers through ListenCaptureAccess.
 */
#include "SignalChain.h"

#include "TestSignals.h"

#include <ListenCaptureAccess.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <thread>

namespace aurvel
{
namespace
{
void request (SignalChain& chain)
{
    chain.getCapture().request();
}

std::int32_t written (SignalChain& chain)
{
    return ListenCaptureAccess::writePosition (chain.getCapture()).load();
}

// Indexes the buffer directly, so the caller must keep the frame below the capacity. It can be
// read during a capture as well as after one.
float captured (SignalChain& chain, int channel, int frame)
{
    return ListenCaptureAccess::buffer (chain.getCapture(), channel)[(size_t) frame];
}

// Six seconds of frames at 44100 Hz, however the host cuts them.
TEST (Capture, EndsAfterExactlySixSecondsOfFrames)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        // Six seconds at 44100 Hz are 6 * 44100 = 264600 frames.
        ASSERT_EQ (ListenCaptureAccess::capacity (chain.getCapture()).load(), 264600);
        request (chain);

        // Each seed cuts the same ramp into other block sizes, from 1 to 2000 frames, so the end
        // of the capture falls at different places within a block.
        std::mt19937 random (seed);
        std::vector<float> left (2000), right (2000);
        float* channels[2] = {left.data(), right.data()};
        std::int64_t frames = 0;
        std::int64_t framesWhenDone = -1;
        double lastProgress = 0.0;
        // Goes on past frame 264600, so that the checks after the loop also show that later blocks
        // add nothing.
        while (frames < 300000)
        {
            const int n = 1 + (int) (random() % 2000);
            // The value depends only on the frame's place in the whole stream, not in its block,
            // so a frame lost or doubled at a block boundary shifts all that follow.
            for (int i = 0; i < n; ++i)
                left[(size_t) i] = right[(size_t) i] = (float) ((frames + i) % 1000) / 1000.0f;
            chain.process (channels, 2, n, ChainSettings{});
            frames += n;
            // The negative framesWhenDone marks a capture not yet seen to finish, so this branch
            // runs once. Progress must not fall before then, and is back at zero once the capture
            // is done.
            if (chain.getCapture().isFinished() && framesWhenDone < 0)
            {
                framesWhenDone = frames;
                EXPECT_EQ (chain.getCapture().progress(), 0.0);
            }
            else if (framesWhenDone < 0)
            {
                EXPECT_GE (chain.getCapture().progress(), lastProgress);
                lastProgress = chain.getCapture().progress();
            }
        }
        ASSERT_GE (framesWhenDone, 264600);
        EXPECT_LT (framesWhenDone - 2000, 264600); // done within the block that held frame 264600
        EXPECT_EQ (written (chain), 264600);
        EXPECT_FALSE (chain.getCapture().isCapturing());

        // The buffer holds the input from the first frame on, in order.
        for (int i = 0; i < 264600; i += 997)
            ASSERT_EQ (captured (chain, 0, i), (float) (i % 1000) / 1000.0f) << i;
    }
}

TEST (Capture, StartsAtTheNextBlockAndHoldsTheScrubbedInput)
{
    SignalChain chain;
    chain.prepare (48000.0, 2);
    std::vector<float> left (256, 0.25f), right (256, -0.5f);
    float* channels[2] = {left.data(), right.data()};
    // This block of 0.25 comes before the request and must not appear in the capture.
    chain.process (channels, 2, 256, ChainSettings{});

    request (chain);
    // process works in place, so the buffers hold its output by now and have to be filled again.
    std::fill (left.begin(), left.end(), 0.75f);
    std::fill (right.begin(), right.end(), -0.5f);
    left[3] = std::numeric_limits<float>::quiet_NaN();
    right[5] = std::numeric_limits<float>::infinity();
    chain.process (channels, 2, 256, ChainSettings{});

    EXPECT_TRUE (chain.getCapture().isCapturing());
    EXPECT_EQ (written (chain), 256);
    // Frame 0 is the first frame of the block after the request: 0.75, not the 0.25 of the block
    // before.
    EXPECT_EQ (captured (chain, 0, 0), 0.75f);
    // NaN and infinity are stored as zero, while the frame next to the infinity keeps its -0.5.
    EXPECT_EQ (captured (chain, 0, 3), 0.0f);
    EXPECT_EQ (captured (chain, 1, 5), 0.0f);
    EXPECT_EQ (captured (chain, 1, 6), -0.5f);
    // The full length at 48000 Hz is 6 * 48000 = 288000 frames.
    EXPECT_NEAR (chain.getCapture().progress(), 256.0 / 288000.0, 1e-12);
}

TEST (Capture, AbandonedCaptureStopsWriting)
{
    SignalChain chain;
    chain.prepare (48000.0, 2);
    std::vector<float> left (100, 0.5f), right (100, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    request (chain);
    chain.process (channels, 2, 100, ChainSettings{});
    chain.getCapture().abandon();
    chain.process (channels, 2, 100, ChainSettings{});
    // The write position stays at the 100 frames of the first block, and an abandoned capture does
    // not count as finished.
    EXPECT_EQ (written (chain), 100);
    EXPECT_FALSE (chain.getCapture().isFinished());
}

// The chain is prepared for one channel but handed two. The second must be left out, so its buffer
// still reads zero at both ends of the block.
TEST (Capture, MonoFillsOnlyTheFirstBuffer)
{
    SignalChain chain;
    chain.prepare (44100.0, 1);
    request (chain);
    std::vector<float> left (512, 0.3f), right (512, 0.6f);
    float* channels[2] = {left.data(), right.data()};
    chain.process (channels, 2, 512, ChainSettings{});
    EXPECT_EQ (captured (chain, 0, 511), 0.3f);
    EXPECT_EQ (captured (chain, 1, 0), 0.0f);
    EXPECT_EQ (captured (chain, 1, 511), 0.0f);
}

// A block without samples must still turn the request into a running capture, and must do so
// without reading the null channel pointers.
TEST (Capture, ZeroSampleBlockHandlesTheRequest)
{
    SignalChain chain;
    chain.prepare (44100.0, 2);
    request (chain);
    float* none[2] = {nullptr, nullptr};
    chain.process (none, 2, 0, ChainSettings{});
    EXPECT_FALSE (chain.getCapture().isRequested());
    EXPECT_TRUE (chain.getCapture().isCapturing());
    EXPECT_EQ (written (chain), 0);
}

// Without a prepare, a requested capture is expected to finish within the first block rather than
// stay running.
TEST (Capture, BeforePrepareNothingIsWrittenOutOfBounds)
{
    SignalChain chain;
    request (chain);
    std::vector<float> left (64, 0.3f), right (64, 0.6f);
    float* channels[2] = {left.data(), right.data()};
    chain.process (channels, 2, 64, ChainSettings{});
    EXPECT_TRUE (chain.getCapture().isFinished());
    EXPECT_FALSE (chain.getCapture().isCapturing());
}

// Fills the whole capture with the frame's index over the capacity in the left channel, and -0.5 in the right.
void fill (SignalChain& chain)
{
    // The request has to come before the loop, which ends only when a capture finishes. At 8000 Hz
    // that takes 48 blocks of 1000 frames.
    request (chain);
    std::vector<float> left (1000), right (1000);
    float* channels[2] = {left.data(), right.data()};
    int frames = 0;
    while (!chain.getCapture().isFinished())
    {
        // The chain processes in place, so the input is written anew for every block.
        for (int i = 0; i < 1000; ++i)
        {
            // The ramp starts again every 1000 frames, so frame 1234 holds 0.234.
            left[(size_t) i] = (float) ((frames + i) % 1000) / 1000.0f;
            right[(size_t) i] = -0.5f;
        }
        chain.process (channels, 2, 1000, ChainSettings{});
        frames += 1000;
    }
}

TEST (Capture, AFinishedCaptureIsTakenOnceWithItsFramesRateAndChannels)
{
    SignalChain chain;
    chain.prepare (8000.0, 2);
    EXPECT_FALSE (chain.getCapture().takeFinished().has_value());
    fill (chain);

    {
        // The inner scope gives the capture back before takeFinished is called again, so the empty
        // result after it comes from the capture having been taken, not from its still being held.
        const auto finished = chain.getCapture().takeFinished();
        ASSERT_TRUE (finished.has_value());
        EXPECT_FALSE (chain.getCapture().isFinished());
        EXPECT_EQ (finished->length(), 48000);
        EXPECT_EQ (finished->numChannels(), 2);
        EXPECT_EQ (finished->sampleRate(), 8000.0);
        EXPECT_EQ (finished->channels()[0][1234], 0.234f);
        EXPECT_EQ (finished->channels()[1][47999], -0.5f);
        const auto right = finished->copyOf (1);
        EXPECT_EQ (right.size(), 48000u);
        EXPECT_EQ (right.back(), -0.5f);
    }
    EXPECT_FALSE (chain.getCapture().takeFinished().has_value());
}

TEST (Capture, APrepareEndsAFinishedCaptureUntaken)
{
    SignalChain chain;
    chain.prepare (8000.0, 2);
    fill (chain);
    // Even at the same rate, a new prepare drops a finished capture that nobody took.
    chain.prepare (8000.0, 1);
    EXPECT_FALSE (chain.getCapture().isFinished());
    EXPECT_FALSE (chain.getCapture().takeFinished().has_value());
}

TEST (Capture, APrepareOnAnotherThreadWaitsWhileTheCaptureIsRead)
{
    SignalChain chain;
    chain.prepare (8000.0, 2);
    fill (chain);

    // While this optional holds the capture, a prepare on another thread has to wait.
    auto finished = chain.getCapture().takeFinished();
    ASSERT_TRUE (finished.has_value());
    std::atomic<bool> prepared{false};
    std::thread host (
        [&]
        {
            chain.prepare (16000.0, 2);
            prepared = true;
        });
    // Gives the other thread time to reach prepare, which must still be waiting there when the
    // flag is read.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (prepared.load());
    EXPECT_EQ (finished->channels()[0][999], 0.999f); // still the buffer that was filled
    // Must come before the join: the thread cannot leave prepare until the capture is released, so
    // joining first would wait for ever.
    finished.reset();
    host.join();
    EXPECT_TRUE (prepared.load());
    // The waiting prepare has now gone through with its own rate: 6 * 16000 = 96000 frames.
    EXPECT_EQ (ListenCaptureAccess::capacity (chain.getCapture()).load(), 96000);
}

} // namespace
} // namespace aurvel
