#pragma once

// Services the message loop between audio blocks, as a host's message thread would,
// so the processor's timer and any pending async work run during an offline render.

#include <juce_events/juce_events.h>

namespace aurvel::cli
{

class MessagePump
{
public:
    // Dispatches what is pending once at least intervalMs of wall time passed since the last time.
    void serviceIfDue();

    // Dispatches what is pending now.
    void serviceNow();

    static constexpr juce::uint32 intervalMs = 50;

private:
    juce::uint32 lastServiceMs = juce::Time::getMillisecondCounter();
};

} // namespace aurvel::cli
