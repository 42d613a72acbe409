#pragma once

// Parks the framework's message thread in one posted call while another thread tears down objects
// whose timers run on it: plug-in wrappers run a message thread of their own while no editor is open,
// hosts destroy instances on their own threads, and the framework calls a timer with its lock let go,
// so a callback picked just before stopTimer() can still land on a half-destroyed object.

#include <juce_events/juce_events.h>

#include <memory>

namespace aurvel
{

class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold();

    // Returns once the message thread is parked, at once on the message thread itself or when there
    // is none, and after the time is up when the message thread is not running its loop.
    void engage (int timeoutMs);

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

private:
    struct Handshake
    {
        juce::WaitableEvent parked, released;
    };
    std::shared_ptr<Handshake> handshake;
};

} // namespace aurvel
