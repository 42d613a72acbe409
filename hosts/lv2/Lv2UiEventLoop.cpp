#include "Lv2UiEventLoop.h"

namespace juce
{
// The framework's Linux event loop: dispatches one pending message or file-descriptor callback.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace aurvel::lv2
{

Lv2UiEventLoop::Lv2UiEventLoop()
{
    bundleThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

Lv2UiEventLoop::~Lv2UiEventLoop()
{
    bundleThread->start();
}

void Lv2UiEventLoop::dispatchPending()
{
    // A host may move its UI calls to another thread between two of them; the thread that calls is
    // the message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

} // namespace aurvel::lv2
