/*
 * Moves three chunks in a circle between a worker thread and the reader. The worker takes a chunk
 * from free, fills it from the source, shows it to the observer and queues it in ready; the reader
 * empties it as current and gives it back. One mutex guards both queues and the end, stop and
 * failure flags, while a chunk's samples belong to whichever side has taken it off a queue.
 */
#include "ReadAheadInput.h"

#include <algorithm>

namespace aurvel::cli
{

ReadAheadInput::ReadAheadInput (AudioInput& input, ChunkObserver observer) :
    source (input), onChunk (std::move (observer))
{
    // The source's description is copied before the thread starts, because afterwards the source
    // is in use by the worker.
    numChannels = source.getNumChannels();
    sampleRate = source.getSampleRate();
    formatName = source.getFormatName();
    declaredLength = source.getDeclaredLength();
    lengthInSamples = source.getLengthInSamples();
    for (auto& chunk : chunks)
    {
        chunk.samples.setSize (numChannels, chunkFrames);
        free.push_back (&chunk);
    }
    // Started last, since run uses the queues and chunks set up above at once.
    worker = std::thread ([this] { run(); });
}

ReadAheadInput::~ReadAheadInput()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    changed.notify_all();
    // Waits for a source read in progress to return, and keeps the source and the chunks alive
    // until the worker has let go of them.
    worker.join();
}

void ReadAheadInput::run()
{
    for (;;)
    {
        Chunk* chunk = nullptr;
        {
            std::unique_lock<std::mutex> hold (lock);
            // With no free chunk the worker waits here, so it is never more than three chunks,
            // 98304 frames, ahead.
            changed.wait (hold, [this] { return !free.empty() || stopping; });
            if (stopping)
                return;
            chunk = free.front();
            free.pop_front();
        }

        // Reading and observing run without the lock, so the reader can take and return chunks
        // meanwhile.
        bool ended = false;
        try
        {
            // The source ends where it first gives fewer frames than asked for, as it would for its own reader.
            chunk->frames = source.read (chunk->samples, chunkFrames);
            chunk->taken = 0;
            ended = chunk->frames < chunkFrames;
            if (chunk->frames > 0 && onChunk)
                onChunk (chunk->samples, chunk->frames);
        }
        catch (...)
        {
            // Also catches what the observer throws. Setting frames to 0 keeps this chunk from
            // being handed out.
            const std::lock_guard<std::mutex> hold (lock);
            failure = std::current_exception();
            ended = true;
            chunk->frames = 0;
        }

        {
            // The last chunk and the end flag are set under one lock, so the reader cannot see the
            // end without the chunk that came with it.
            const std::lock_guard<std::mutex> hold (lock);
            if (chunk->frames > 0)
                ready.push_back (chunk);
            else
                free.push_back (chunk);
            sourceEnded = ended;
        }
        changed.notify_all();
        if (ended)
            return;
    }
}

ReadAheadInput::Chunk* ReadAheadInput::takeReady()
{
    std::unique_lock<std::mutex> hold (lock);
    changed.wait (hold, [this] { return !ready.empty() || sourceEnded; });
    // Queued chunks are handed out before the end or a failure is reported. The failure is kept,
    // so a further call throws it again.
    if (ready.empty())
    {
        if (failure)
            std::rethrow_exception (failure);
        return nullptr;
    }
    auto* chunk = ready.front();
    ready.pop_front();
    return chunk;
}

void ReadAheadInput::giveBack (Chunk* chunk)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        free.push_back (chunk);
    }
    changed.notify_all();
}

int ReadAheadInput::readFrames (float* const* channels, int numFrames)
{
    int done = 0;
    while (done < numFrames)
    {
        // A partly used chunk stays in current between calls. Asked for 512 frames with 200 left
        // in it, the loop copies 200, gives the chunk back, takes the next and copies 312.
        if (current == nullptr && (current = takeReady()) == nullptr)
            break;
        const int count = std::min (numFrames - done, current->frames - current->taken);
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (current->samples.getReadPointer (c, current->taken), count, channels[c] + done);
        current->taken += count;
        done += count;
        if (current->taken == current->frames)
        {
            giveBack (current);
            current = nullptr;
        }
    }
    return done;
}

} // namespace aurvel::cli
