#pragma once

// The framework's message thread inside an LV2 bundle: hosts call the plug-in from threads of their
// own and run no framework loop, so the bundle runs one thread that dispatches the framework's
// messages and timers for all of its instances (shared through juce::SharedResourcePointer). A UI
// that drives the loop from its host's idle calls stops it while it does and starts it again after.

#include <juce_events/juce_events.h>

namespace aurvel::lv2
{

class Lv2MessageThread : private juce::Thread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread() override;

    // Returns once the thread dispatches, or has ended.
    void start();
    void stop();
    bool isDispatching() const noexcept { return isThreadRunning(); }

private:
    void run() override;

    juce::WaitableEvent started;
};

} // namespace aurvel::lv2
