#pragma once

// What the core tests look at inside the processor: its timer step and the host-program flags.

#include <AurvelProcessor.h>

namespace aurvel
{

struct ProcessorAccess
{
    // The 50 ms timer's work, run now on the calling (message) thread.
    static void runTimerStep (AurvelProcessor& processor) { processor.runTimerStep(); }

    static bool isProgramRestored (const AurvelProcessor& processor)
    {
        return processor.getState().isProgramRestored();
    }
    static int pendingProgram (const AurvelProcessor& processor) { return processor.getState().getPendingProgram(); }
};

} // namespace aurvel
