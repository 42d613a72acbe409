#pragma once

// Drives a processor's LISTEN from the test thread: audio blocks in, timer ticks by hand.

#include "ListenSignals.h"

#include <AurvelProcessor.h>

#include <chrono>
#include <thread>

namespace aurvel::listentest
{

inline void prepare (AurvelProcessor& processor, double sampleRate)
{
    processor.prepareToPlay (sampleRate, 512);
}

// Plays the signal block by block from sample `from` until the capture is done or count samples have gone;
// returns the samples played.
inline int play (AurvelProcessor& processor, const StereoSignal& signal, int from = 0, int count = -1)
{
    const int end = count < 0 ? signal.length() : std::min (signal.length(), from + count);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int position = from;
    while (position < end && !processor.getChain().getCapture().isFinished())
    {
        const int n = std::min (512, end - position);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal.left.data() + position, n);
        buffer.copyFrom (1, 0, signal.right.data() + position, n);
        processor.processBlock (buffer, midi);
        position += n;
    }
    return position - from;
}

// Ticks the LISTEN timer until the build under way has been taken (or ten minutes, for sanitizer builds, have gone).
inline bool tickUntilBuilt (AurvelProcessor& processor)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (10);
    while (processor.getListen().snapshot().building)
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        processor.updateListen();
    }
    return true;
}

// LISTEN, the loud part, and the tick that takes the capture.
inline void listenTo (AurvelProcessor& processor, const StereoSignal& signal)
{
    processor.requestListen();
    play (processor, signal);
    processor.updateListen();
}

} // namespace aurvel::listentest
