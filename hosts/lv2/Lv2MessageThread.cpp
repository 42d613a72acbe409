#include "Lv2MessageThread.h"

namespace juce
{
// The framework's Linux event loop: dispatches one pending message or file-descriptor callback.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace aurvel::lv2
{

// Linux keeps a thread name of at most 15 characters and refuses a longer one.
Lv2MessageThread::Lv2MessageThread() : juce::Thread ("Aurvel messages")
{
    start();
}

Lv2MessageThread::~Lv2MessageThread()
{
    stop();
}

void Lv2MessageThread::start()
{
    if (isThreadRunning())
        return;
    started.reset();
    startThread (Priority::high);
    started.wait (10000);
}

void Lv2MessageThread::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
}

void Lv2MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();
    while (!threadShouldExit())
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

} // namespace aurvel::lv2
