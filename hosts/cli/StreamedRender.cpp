#include "StreamedRender.h"

#include "ProgressBar.h"
#include "ReadAheadInput.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace aurvel::cli
{

namespace
{
// The output's writing and measuring, on a thread of their own so they overlap the processing: the render
// thread fills chunks of output, this thread writes and measures them in the order they were filled.
class OutputStage
{
public:
    OutputStage (AudioOutput& destination, LevelMeter& levels, MeterTrace* meterTrace, int numChannels) :
        output (destination), meter (levels), trace (meterTrace), channels (numChannels)
    {
        for (auto& chunk : chunks)
        {
            chunk.samples.setSize (numChannels, chunkFrames);
            free.push_back (&chunk);
        }
        clipped.setSize (numChannels, chunkFrames);
        // Started last, because run uses the queues and buffers prepared above.
        worker = std::thread ([this] { run(); });
    }

    // Does work only when finish was not reached, as when the render throws: a std::thread
    // destroyed while joinable would terminate the process. Chunks already queued are still
    // handled, but a partly filled one is dropped.
    ~OutputStage()
    {
        if (worker.joinable())
        {
            finishWork();
            worker.join();
        }
    }

    // Copies the frames, so the caller may reuse its block afterwards. With an empty chunk, 40000
    // frames submit one full chunk of 32768 and leave 7232 in the next.
    void append (const juce::AudioBuffer<float>& block, int start, int numFrames)
    {
        while (numFrames > 0)
        {
            if (filling == nullptr)
                filling = takeFree();
            const int count = std::min (numFrames, chunkFrames - filling->frames);
            for (int c = 0; c < channels; ++c)
                filling->samples.copyFrom (c, filling->frames, block, c, start, count);
            filling->frames += count;
            start += count;
            numFrames -= count;
            if (filling->frames == chunkFrames)
                submit();
        }
    }

    // Waits until everything is written and measured; rethrows what the writing threw.
    void finish()
    {
        // The last chunk is usually short; a chunk being filled holds at least one frame, so no
        // empty one is submitted.
        if (filling != nullptr)
            submit();
        finishWork();
        worker.join();
        // After the join no other thread is left, so failure is read without the lock.
        if (failure)
            std::rethrow_exception (failure);
    }

private:
    // 32768 frames, about 0.68 s at 48 kHz.
    static constexpr int chunkFrames = 1 << 15;

    struct Chunk
    {
        juce::AudioBuffer<float> samples;
        int frames = 0;
    };

    Chunk* takeFree()
    {
        std::unique_lock<std::mutex> hold (lock);
        // Waits while all chunks are queued or being written. A failure also ends the wait, so the
        // render stops at its next chunk and not only at the end.
        changed.wait (hold, [this] { return !free.empty() || failure; });
        if (failure)
            std::rethrow_exception (failure);
        auto* chunk = free.front();
        free.pop_front();
        chunk->frames = 0;
        return chunk;
    }

    void submit()
    {
        {
            // The chunk's samples are complete before it is queued, and the mutex makes them
            // visible to the worker. From here on the render thread must not touch it.
            const std::lock_guard<std::mutex> hold (lock);
            ready.push_back (filling);
        }
        filling = nullptr;
        changed.notify_all();
    }

    void finishWork()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            // Set under the lock, so the change cannot slip between the worker's test and its wait
            // and leave it asleep.
            ended = true;
        }
        changed.notify_all();
    }

    void run()
    {
        for (;;)
        {
            Chunk* chunk = nullptr;
            {
                std::unique_lock<std::mutex> hold (lock);
                changed.wait (hold, [this] { return !ready.empty() || ended; });
                // An empty queue after the wait means ended is set. While chunks remain they are
                // handled first, so ending loses no queued output.
                if (ready.empty())
                    return;
                chunk = ready.front();
                ready.pop_front();
            }
            try
            {
                // Only this thread writes failure, so it may read it without the lock. After an
                // error later chunks are skipped but still returned to the free queue, and the
                // file gets nothing after the gap.
                if (!failure)
                    consume (*chunk);
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> hold (lock);
                failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> hold (lock);
                free.push_back (chunk);
            }
            changed.notify_all();
        }
    }

    // The output is measured as the file holds it: dithered onto its grid, and full scale at most.
    void consume (Chunk& chunk)
    {
        output.quantize (chunk.samples, chunk.frames);
        output.write (chunk.samples, 0, chunk.frames);
        const float* pieces[2] = {};
        for (int c = 0; c < channels; ++c)
        {
            pieces[c] = chunk.samples.getReadPointer (c);
            if (output.clipsAtFullScale())
            {
                float* limited = clipped.getWritePointer (c);
                for (int i = 0; i < chunk.frames; ++i)
                    limited[i] = juce::jlimit (-1.0f, 1.0f, pieces[c][i]);
                pieces[c] = limited;
            }
        }
        meter.process (pieces, chunk.frames);
        if (trace != nullptr)
            trace->addOutput (pieces, channels, chunk.frames);
    }

    AudioOutput& output;
    LevelMeter& meter;
    MeterTrace* trace;
    int channels;
    Chunk chunks[4];
    juce::AudioBuffer<float> clipped;
    // Belongs to the render thread alone and needs no lock; clipped is likewise used only by the
    // worker once it runs.
    Chunk* filling = nullptr;

    // Guards both queues, ended and the writing of failure. Both threads wait on the one condition
    // variable, so each change notifies all.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk*> free, ready;
    bool ended = false;
    std::exception_ptr failure;
    std::thread worker;
};
} // namespace

StreamedRenderFigures renderIntoFile (OfflineHost& host, const juce::String& inputName, AudioInput& input,
                                      AudioOutput& output, MeterTrace* trace)
{
    const int channels = input.getNumChannels();
    const double sampleRate = input.getSampleRate();
    // Of the input only the loudness is reported, so its peaks go unmeasured.
    LoudnessMeter inputLoudness (sampleRate, channels);
    LevelMeter outputMeter (sampleRate, channels);

    StreamedRenderFigures figures;
    juce::AudioBuffer<float> continuation;
    {
        ProgressBar progress ("render");
        OutputStage stage (output, outputMeter, trace, channels);
        const double started = juce::Time::getMillisecondCounterHiRes();
        // The input is read and measured ahead on a thread of its own, as the output is written and measured.
        ReadAheadInput readAhead (input, [&inputLoudness] (const juce::AudioBuffer<float>& chunk, int n)
                                  { inputLoudness.process (chunk.getArrayOfReadPointers(), n); });
        const juce::int64 frames = host.renderStream (
            readAhead, nullptr,
            [&] (const juce::AudioBuffer<float>& block, int start, int n) { stage.append (block, start, n); },
            [&progress] (double fraction) { progress.update (fraction); });
        stage.finish();
        continuation = host.renderContinuation (TruePeakMeter::continuationLength);
        figures.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        figures.seconds = (double) frames / sampleRate;
    }
    warnAboutInput (inputName, input);

    figures.inputLufs = integratedLufsOf (inputLoudness);
    // The true peak is read as the limiter saw the signal: between the last samples it runs on into what the
    // chain put out next, not into a silence that was never there; a file holds full scale at most.
    if (output.clipsAtFullScale())
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::clip (continuation.getWritePointer (c), continuation.getReadPointer (c), -1.0f,
                                               1.0f, continuation.getNumSamples());
    figures.output = outputMeter.finish (continuation.getArrayOfReadPointers());
    figures.clippedSamples = output.getClippedSamples();
    if (trace != nullptr)
        trace->finishOutput (continuation.getArrayOfReadPointers());
    return figures;
}

} // namespace aurvel::cli
