#pragma once

// LISTEN's six seconds of input, handed from the audio thread to the message thread. The whole
// threading rule lives here:
// - the message thread asks for a capture (`request`), watches it (`progress`, `percentDone`),
//   gives up on a stalled one (`abandon`) and reads the finished one (`takeFinished`);
// - the audio thread starts a requested capture at the top of a block (`startIfRequested`) and
//   writes its input (`write`), with atomics alone: no allocation, no lock, no wait;
// - `prepare` (never concurrent with the audio thread's calls) resizes the buffers under the
//   lock that a taken capture holds, so a prepare on another thread never frees what is being read.
// Only the audio thread starts a capture and only it writes the buffers; once it has marked the
// capture finished it writes nothing until the next request, which comes from the message thread.

#include "StereoDouble.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace aurvel
{

class ListenCapture
{
public:
    // A finished capture, read on the message thread while a prepare waits for it.
    class Finished
    {
    public:
        const float* const* channels() const noexcept { return buffers; }
        int length() const noexcept { return frames; }
        int numChannels() const noexcept { return channelCount; }
        double sampleRate() const noexcept { return rate; }
        std::vector<float> copyOf (int channel) const { return {buffers[channel], buffers[channel] + frames}; }

    private:
        friend class ListenCapture;
        explicit Finished (const ListenCapture& capture);

        std::unique_lock<std::mutex> hold;
        const float* buffers[2];
        int frames;
        int channelCount;
        double rate;
    };

    // Any thread but the audio one, never concurrent with it; allocates. Ends any capture. A disabled
    // capture holds no frames, so a request ends at the next block, empty.
    void prepare (double sampleRate, int numChannels, bool enabled);

    // Message thread.
    void request() noexcept;
    void abandon() noexcept;
    bool isRequested() const noexcept { return startRequested.load(); }
    bool isCapturing() const noexcept { return capturing.load(); }
    bool isFinished() const noexcept { return finished.load(); }
    // Of the capture under way, 0 to 1; 0 when none runs.
    double progress() const noexcept;
    // Of the capture under way, in whole percent; 0 when none runs.
    int percentDone() const noexcept;
    // The finished capture, which is then no longer finished; nothing when none is.
    std::optional<Finished> takeFinished();

    // Audio thread.
    void startIfRequested() noexcept;
    // The input of one chunk, its first lane alone for a mono chain.
    void write (const StereoDouble* input, int numProcessed, int length) noexcept
    {
        // Only this thread starts a capture, so one that is off here stays off through the chunk.
        if (capturing.load())
            writeWhileCapturing (input, numProcessed, length);
    }

private:
    friend struct ListenCaptureAccess; // tests set up and read the capture's state

    void writeWhileCapturing (const StereoDouble* input, int numProcessed, int length) noexcept;
    void advance() noexcept;

    std::atomic<bool> startRequested{false};
    std::atomic<bool> capturing{false};
    std::atomic<bool> finished{false};
    std::atomic<std::int32_t> writePosition{0};
    std::atomic<std::int32_t> capacity{0};
    int numChannels = 2;
    double sampleRate = 44100.0;
    std::vector<float> buffers[2];
    mutable std::mutex resizing;
};

} // namespace aurvel
