#pragma once

// Drives an AurvelProcessor over audio held in memory the way a plug-in host does:
// a bus layout matching the file, prepareToPlay at the file's rate, processBlock in
// fixed-size blocks, and the message loop serviced between blocks.

#include "AudioInput.h"
#include "MessagePump.h"

#include <AurvelProcessor.h>

#include <functional>
#include <utility>

namespace aurvel::cli
{

class OfflineHost
{
public:
    // Called after every block with the processed block and the stream position of its first frame.
    using BlockConsumer = std::function<void (const juce::AudioBuffer<float>& block, juce::int64 streamPosition)>;

    // Called after every block with the stream position just past it and the limiter's max-hold, which the
    // host has already taken by exchange; the other meter readings are the observer's to read.
    using MeterObserver = std::function<void (juce::int64 streamEnd, float limiterReductionDb)>;

    // Sets the buses to mono or stereo to match numChannels; throws when the processor refuses the layout.
    OfflineHost (AurvelProcessor& processor, int numChannels, double sampleRate, int blockSize);

    // prepareToPlay, as a host does before playback; may be called again to start afresh.
    void prepare();

    int getLatencySamples() const { return processor.getLatencySamples(); }
    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Feeds numSamples frames of source from sourceStart on (silence past its end) through the processor.
    void process (const juce::AudioBuffer<float>& source, juce::int64 sourceStart, juce::int64 numSamples,
                  const BlockConsumer& consumer);

    // The whole source through the processor, aligned with it: the reported latency is removed and
    // the tail flushed with silence, so the result has the source's length. progress gets 0..1.
    juce::AudioBuffer<float> renderAligned (const juce::AudioBuffer<float>& source,
                                            const std::function<void (double)>& progress);

    // The input through the processor block by block, aligned with it as renderAligned aligns, without holding
    // it: onInput sees each block read, onOutput each piece of the aligned output (from startFrame of the
    // block, numFrames long). The blocks are cut as renderAligned cuts them, so the output is the same.
    // Returns the frames the input held.
    using InputObserver = std::function<void (const juce::AudioBuffer<float>& block, int numFrames)>;
    using OutputConsumer = std::function<void (const juce::AudioBuffer<float>& block, int startFrame, int numFrames)>;
    juce::int64 renderStream (AudioInput& input, const InputObserver& onInput, const OutputConsumer& onOutput,
                              const std::function<void (double)>& progress);

    // After renderStream: what the processor puts out for numFrames more frames of silence, which the file does
    // not hold. The signal between the file's last samples runs on into it, as the limiter saw it.
    juce::AudioBuffer<float> renderContinuation (int numFrames);

    // The largest limiter gain reduction, in positive dB, taken from the meter's max-hold after every block.
    float getMaxLimiterReductionDb() const noexcept { return maxLimiterReductionDb; }

    MessagePump& getMessagePump() noexcept { return pump; }

    void setMeterObserver (MeterObserver observer) { meterObserver = std::move (observer); }

    // Off for a host driven from a thread other than the message thread, as a plug-in host's audio thread is:
    // the message loop is then the message thread's alone.
    void setServicesMessages (bool on) noexcept { servicesMessages = on; }

private:
    // processBlock on the block, then the meters and the message loop, as after every block.
    void processOne (juce::AudioBuffer<float>& block, juce::int64 streamPosition);

    AurvelProcessor& processor;
    int numChannels;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
    MessagePump pump;
    MeterObserver meterObserver;
    float maxLimiterReductionDb = 0.0f;
    bool servicesMessages = true;
};

} // namespace aurvel::cli
