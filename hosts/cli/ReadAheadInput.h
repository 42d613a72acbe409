#pragma once

// An audio input read ahead of its reader on a thread of its own, so that decoding a file overlaps the
// processing of what was read before: the thread reads the source in chunks and shows each one to an
// observer there (to measure it), and read hands out the same frames in the same order.

#include "AudioInput.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace aurvel::cli
{

class ReadAheadInput final : public AudioInput
{
public:
    // Called on the reading thread with every chunk read, in order.
    using ChunkObserver = std::function<void (const juce::AudioBuffer<float>& chunk, int numFrames)>;

    // source must outlive this; it is read only by the reading thread until this is destroyed.
    ReadAheadInput (AudioInput& source, ChunkObserver observer);
    ~ReadAheadInput() override;

protected:
    // What the source threw is thrown here, once every frame read before it has been handed out.
    int readFrames (float* const* channels, int numFrames) override;

private:
    static constexpr int chunkFrames = 1 << 15;

    struct Chunk
    {
        juce::AudioBuffer<float> samples;
        int frames = 0;
        int taken = 0;
    };

    void run();
    Chunk* takeReady();
    void giveBack (Chunk* chunk);

    AudioInput& source;
    ChunkObserver onChunk;
    Chunk chunks[3];
    Chunk* current = nullptr;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk*> free, ready;
    bool sourceEnded = false;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread worker;
};

} // namespace aurvel::cli
