#include "MessagePump.h"

namespace aurvel::cli
{

void MessagePump::serviceIfDue()
{
    if (juce::Time::getMillisecondCounter() - lastServiceMs >= intervalMs)
        serviceNow();
}

void MessagePump::serviceNow()
{
    // Each call dispatches what the timer thread has posted; a zero budget never blocks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    lastServiceMs = juce::Time::getMillisecondCounter();
}

} // namespace aurvel::cli
