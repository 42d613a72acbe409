#pragma once

// Reads and sets the capture's insides, for tests of where it writes and of what is shown meanwhile.

#include <ListenCapture.h>

namespace aurvel
{

struct ListenCaptureAccess
{
    static std::atomic<bool>& startRequested (ListenCapture& c) { return c.startRequested; }
    static std::atomic<bool>& capturing (ListenCapture& c) { return c.capturing; }
    static std::atomic<std::int32_t>& writePosition (ListenCapture& c) { return c.writePosition; }
    static std::atomic<std::int32_t>& capacity (ListenCapture& c) { return c.capacity; }
    static const std::vector<float>& buffer (const ListenCapture& c, int channel) { return c.buffers[channel]; }
};

} // namespace aurvel
