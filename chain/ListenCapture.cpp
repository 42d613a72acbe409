/*
 * Records input on the audio thread and hands the full capture to the message thread, with atomic
 * flags carrying the state between them. startIfRequested turns a request into a running capture,
 * each sample advances the position, and the one that reaches capacity turns capturing into
 * finished. takeFinished consumes that flag and returns a view holding the mutex that prepare
 * needs for resizing.
 */
#include "ListenCapture.h"

#include <algorithm>

namespace aurvel
{

// Members initialise in declaration order, so the lock is held before the buffer pointers and
// sizes are read.
ListenCapture::Finished::Finished (const ListenCapture& capture) :
    hold (capture.resizing), buffers{capture.buffers[0].data(), capture.buffers[1].data()},
    frames (capture.capacity.load()), channelCount (capture.numChannels), rate (capture.sampleRate)
{
}

void ListenCapture::prepare (double newSampleRate, int newNumChannels, bool enabled)
{
    const std::lock_guard<std::mutex> held (resizing);
    capturing = false;
    startRequested = false;
    finished = false;
    writePosition = 0;
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    // At 48000 Hz this is 288000 frames; with 0 frames the first advance already ends the capture.
    capacity = enabled ? (std::int32_t) (6.0 * newSampleRate) : 0;
    for (auto& b : buffers)
        b.assign ((size_t) capacity.load(), 0.0f);
}

void ListenCapture::request() noexcept
{
    // Cleared before the request is raised: the other way round, a capture that ended at once
    // could have its finish wiped.
    finished = false;
    startRequested = true;
}

void ListenCapture::abandon() noexcept
{
    startRequested = false;
    capturing = false;
    finished = false;
}

double ListenCapture::progress() const noexcept
{
    if (!capturing.load())
        return 0.0;
    return (double) writePosition.load() / (double) std::max (capacity.load(), 1);
}

int ListenCapture::percentDone() const noexcept
{
    if (!capturing.load())
        return 0;
    return (int) (100.0 * writePosition.load() / std::max (capacity.load(), 1));
}

std::optional<ListenCapture::Finished> ListenCapture::takeFinished()
{
    // Checked first without the lock, so the timer's every tick does not take it.
    if (!finished.load())
        return std::nullopt;
    Finished taken (*this);
    // A prepare that ran before the lock was taken ended the capture: there is nothing to read.
    if (!finished.exchange (false))
        return std::nullopt;
    return taken;
}

void ListenCapture::startIfRequested() noexcept
{
    if (startRequested.exchange (false))
    {
        // Zeroed before capturing is raised, so progress cannot pair the new capture with the old
        // position.
        writePosition = 0;
        capturing = true;
    }
}

void ListenCapture::advance() noexcept
{
    if (writePosition.fetch_add (1) + 1 >= capacity.load())
    {
        // The swap fails if abandon has already cleared capturing, so an abandoned capture is not
        // marked finished.
        bool expected = true;
        if (capturing.compare_exchange_strong (expected, false))
            finished = true;
    }
}

void ListenCapture::writeWhileCapturing (const StereoDouble* input, int numProcessed, int length) noexcept
{
    const std::int32_t frames = capacity.load();
    for (int i = 0; i < length && capturing.load(); ++i)
    {
        const std::int32_t position = writePosition.load();
        if (position >= 0 && position < frames)
        {
            buffers[0][(size_t) position] = (float) input[i].left();
            if (numProcessed == 2)
                buffers[1][(size_t) position] = (float) input[i].right();
        }
        advance();
    }
}

} // namespace aurvel
