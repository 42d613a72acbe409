#include "MessageThreadHold.h"

namespace aurvel
{

MessageThreadHold::~MessageThreadHold()
{
    if (handshake != nullptr)
        handshake->released.signal();
}

void MessageThreadHold::engage (int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() ||
        messageManager->currentThreadHasLockedMessageManager() || handshake != nullptr)
        return;

    // The call owns its share of the handshake, so it may run, or pass straight through, after a timeout.
    auto shared = std::make_shared<Handshake>();
    if (!juce::MessageManager::callAsync (
            [shared]
            {
                shared->parked.signal();
                shared->released.wait();
            }))
        return;
    handshake = std::move (shared);
    handshake->parked.wait (timeoutMs);
}

} // namespace aurvel
