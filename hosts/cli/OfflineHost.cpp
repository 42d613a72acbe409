/*
 * Plays audio through the processor block by block and lines the result up with the input: the
 * first latency frames are dropped and as many frames of silence are fed in after the end.
 * renderAligned does this through process for a source in memory, renderStream while it reads an
 * AudioInput, and both pass their blocks to processOne, which also takes the limiter reading.
 * Blocks are views into the one blockBuffer, processed in place, so a callback must copy what it
 * wants to keep. The constructor does not call prepareToPlay, so prepare must run before any
 * rendering.
 */
#include "OfflineHost.h"

#include "CliError.h"

#include <algorithm>

namespace aurvel::cli
{

OfflineHost::OfflineHost (AurvelProcessor& p, int channels, double rate, int block) :
    processor (p), numChannels (channels), sampleRate (rate), blockSize (block)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (!processor.setBusesLayout (layout))
        throw CliError ("the processor refuses " + set.getDescription().toStdString() + " audio");

    // Set before prepareToPlay, so the processor already knows there that it runs offline.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Allocated once at full block size; the shorter last block uses only the front of it.
    blockBuffer.setSize (numChannels, blockSize);
    midi.ensureSize (256);
}

void OfflineHost::prepare()
{
    processor.prepareToPlay (sampleRate, blockSize);
}

void OfflineHost::process (const juce::AudioBuffer<float>& source, juce::int64 sourceStart, juce::int64 numSamples,
                           const BlockConsumer& consumer)
{
    const juce::int64 sourceLength = source.getNumSamples();

    for (juce::int64 done = 0; done < numSamples;)
    {
        const int count = (int) std::min<juce::int64> (blockSize, numSamples - done);
        const juce::int64 position = sourceStart + done;

        // A view of the first count frames: the last block of a stream is shorter, as a host's may be.
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), numChannels, count);
        block.clear();
        // Past the source's end this is 0 and the block stays silent. With 1000 source frames and
        // blocks of 512, the block at 512 gets 488 frames and 24 of silence, and the one at 1024
        // gets none.
        const juce::int64 available = std::clamp<juce::int64> (sourceLength - position, 0, count);
        // A source with fewer channels repeats its last one, so mono feeds both sides of a stereo
        // processor.
        for (int c = 0; c < numChannels && available > 0; ++c)
            block.copyFrom (c, 0, source, std::min (c, source.getNumChannels() - 1), (int) position, (int) available);

        processOne (block, position);
        if (consumer)
            consumer (block, position);

        if (servicesMessages)
            pump.serviceIfDue();
        done += count;
    }
}

void OfflineHost::processOne (juce::AudioBuffer<float>& block, juce::int64 streamPosition)
{
    // The processor may leave events in the buffer, which would otherwise come back as input to
    // the next block.
    midi.clear();
    processor.processBlock (block, midi);

    // Read and reset in one step, so a reading covers only what came since the last one and no
    // peak is lost between a read and a separate reset.
    const float limiterReductionDb = processor.getChain().meters.limiterReductionDb.exchange (0.0f);
    // Kept over the host's whole life; prepare does not reset it.
    maxLimiterReductionDb = std::max (maxLimiterReductionDb, limiterReductionDb);
    if (meterObserver)
        meterObserver (streamPosition + block.getNumSamples(), limiterReductionDb);
}

juce::int64 OfflineHost::renderStream (AudioInput& input, const InputObserver& onInput, const OutputConsumer& onOutput,
                                       const std::function<void (double)>& progress)
{
    const juce::int64 latency = std::max (0, getLatencySamples());
    const auto expectedTotal = (double) std::max<juce::int64> (1, input.getLengthInSamples() + latency);
    juce::int64 inputFrames = 0;
    bool inputEnded = false;

    // The only way out is the break below, once the input has ended and its delayed output is
    // complete.
    for (juce::int64 position = 0;;)
    {
        juce::AudioBuffer<float> whole (blockBuffer.getArrayOfWritePointers(), numChannels, blockSize);
        // Clearing first means a short read is followed by silence, which already counts towards
        // the flush.
        whole.clear();
        if (!inputEnded)
        {
            const int got = input.read (whole, blockSize);
            inputFrames += got;
            // A short read is taken as the end. An input of exactly 1024 frames in blocks of 512
            // therefore ends with a third read that returns 0.
            inputEnded = got < blockSize;
            if (got > 0 && onInput)
                onInput (whole, got);
        }

        // Once the input has ended, the stream runs on with silence until the delayed output is complete.
        int count = blockSize;
        if (inputEnded)
        {
            // Counts the frames really read, not the declared length. For 1000 frames, a latency
            // of 100 and blocks of 512, the second block has 588 remaining and stays full, the
            // third has 76, and then 0 ends the loop.
            const juce::int64 remaining = inputFrames + latency - position;
            if (remaining <= 0)
                break;
            count = (int) std::min<juce::int64> (blockSize, remaining);
        }

        // A view of the first count frames: the last block of a stream is shorter, as a host's may be.
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), numChannels, count);
        processOne (block, position);

        // Stream frame s is output frame s - latency: the first latency frames are the delay line filling.
        const juce::int64 from = std::max (position, latency);
        const juce::int64 to = position + count;
        // A block wholly inside the latency gives no output. With a latency of 100, the first
        // block of 512 is passed on from frame 100, 412 frames long.
        if (to > from)
            onOutput (block, (int) (from - position), (int) (to - from));

        position += count;
        // Capped at 1, because the input may hold more frames than it declared.
        if (progress)
            progress (std::min (1.0, (double) position / expectedTotal));
        if (servicesMessages)
            pump.serviceIfDue();
    }
    return inputFrames;
}

juce::AudioBuffer<float> OfflineHost::renderContinuation (int numFrames)
{
    juce::AudioBuffer<float> continuation (numChannels, numFrames);
    continuation.clear();
    for (int done = 0; done < numFrames;)
    {
        const int count = std::min (blockSize, numFrames - done);
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), numChannels, count);
        block.clear();
        // Past the output's end: neither the meters' max-hold nor the observer hears of it.
        midi.clear();
        // Called directly rather than through processOne. The processor carries on from the state
        // the last block left, so no prepare may come in between.
        processor.processBlock (block, midi);
        for (int c = 0; c < numChannels; ++c)
            continuation.copyFrom (c, done, block, c, 0, count);
        done += count;
    }
    return continuation;
}

juce::AudioBuffer<float> OfflineHost::renderAligned (const juce::AudioBuffer<float>& source,
                                                     const std::function<void (double)>& progress)
{
    const juce::int64 length = source.getNumSamples();
    const juce::int64 latency = std::max (0, getLatencySamples());
    const juce::int64 total = length + latency;

    juce::AudioBuffer<float> output (numChannels, (int) length);
    output.clear();

    // For 1000 frames and a latency of 100 this feeds 1100; in blocks of 512 the last one holds 76
    // frames from 1024 on, which land at output frames 924 to 999.
    process (source, 0, total,
             [&] (const juce::AudioBuffer<float>& block, juce::int64 position)
             {
                 // Stream frame s is output frame s - latency: the first latency frames are the delay line filling.
                 const juce::int64 from = std::max<juce::int64> (position, latency);
                 const juce::int64 to = position + block.getNumSamples();
                 if (to > from)
                     for (int c = 0; c < numChannels; ++c)
                         output.copyFrom (c, (int) (from - latency), block, c, (int) (from - position),
                                          (int) (to - from));

                 if (progress)
                     progress ((double) to / (double) std::max<juce::int64> (total, 1));
             });

    return output;
}

} // namespace aurvel::cli
