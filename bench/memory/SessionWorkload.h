#pragma once

// A long session as a host plays it, in simulated minutes: the demo mix looped through one processor in
// fixed blocks, a parameter moved every second, a saved state taken and an older one loaded every 20 s,
// a host program change every 30 s, and on chosen minutes a LISTEN run or an editor opened and painted.

#include <functional>
#include <vector>

namespace aurvel::memory
{

struct SessionPlan
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int minutes = 10;
    std::vector<int> listenMinutes; // a LISTEN run opens each of these minutes (0 is the first)
    bool openEditorEveryMinute = false;
};

// afterMinute gets the number of simulated minutes done, from 1 to plan.minutes; it is also called with 0
// once the processor is prepared, before any audio.
void runSession (const SessionPlan& plan, const std::function<void (int minutesDone)>& afterMinute);

} // namespace aurvel::memory
