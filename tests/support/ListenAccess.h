#pragma once

// Sets up what a LISTEN build would have left, for tests of what is shown and chosen afterwards.

#include <ListenController.h>

namespace aurvel
{

struct ListenAccess
{
    static std::vector<Pick>& picks (ListenController& l) { return l.picks; }
    static int& currentPick (ListenController& l) { return l.currentPick; }
    static juce::String& status (ListenController& l) { return l.statusText; }
    static std::atomic<bool>& building (ListenController& l) { return l.building; }
    static std::atomic<int>& picksFitted (ListenController& l) { return l.picksFitted; }
    static double& picksHeardLufs (ListenController& l) { return l.picksHeardLufs; }
};

} // namespace aurvel
