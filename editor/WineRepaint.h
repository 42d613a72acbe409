#pragma once

// Under wine the framework's windows paint once and never again: their repaints wait for a display
// refresh signal that wine does not give. While an editor is open, this flushes every window's
// pending repaints at 60 Hz instead; on Windows itself, and elsewhere, it does nothing.

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

// One per process, shared by the open editors through juce::SharedResourcePointer.
class WineRepaint : private juce::Timer
{
public:
    WineRepaint()
    {
        if (runningUnderWine())
            startTimerHz (60);
    }

    ~WineRepaint() override { stopTimer(); }

private:
    // Wine's own system library has an entry point that Windows' lacks.
    static bool runningUnderWine()
    {
        juce::DynamicLibrary ntdll;
        return ntdll.open ("ntdll.dll") && ntdll.getFunction ("wine_get_version") != nullptr;
    }

    void timerCallback() override
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->performAnyPendingRepaintsNow();
    }
};

} // namespace aurvel
