#pragma once

// Running the framework's message loop from a test, as a host's event loop would, for calls that
// the code under test posts or timers it starts.

#include <juce_events/juce_events.h>

#include <functional>

namespace aurvel::messageloop
{

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the loop until the condition holds; false if the time ran out first.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        pumpMessages (5);
    }
    return true;
}

} // namespace aurvel::messageloop
