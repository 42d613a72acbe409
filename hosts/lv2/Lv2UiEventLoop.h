#pragma once

// The framework's messages while a UI is open: hosts call a UI only from their own UI thread, which
// then becomes the framework's message thread and dispatches its messages in the UI's idle calls,
// while the bundle's own message thread stops. Shared by the bundle's open UIs, so that the last to
// close starts that thread again.

#include "Lv2MessageThread.h"

#include <juce_events/juce_events.h>

namespace aurvel::lv2
{

class Lv2UiEventLoop
{
public:
    Lv2UiEventLoop();
    ~Lv2UiEventLoop();

    // Dispatches every pending message and X11 event, then returns.
    void dispatchPending();

    Lv2UiEventLoop (const Lv2UiEventLoop&) = delete;
    Lv2UiEventLoop& operator= (const Lv2UiEventLoop&) = delete;

private:
    juce::SharedResourcePointer<Lv2MessageThread> bundleThread;
};

} // namespace aurvel::lv2
