#pragma once

// A display for the plug-ins' editors when the environment has none: a private X server.

namespace aurvel::battery
{

// Starts a virtual X server and points DISPLAY at it when DISPLAY is empty and the server
// is installed; stops and reaps it when destroyed, and it dies with the test process if that crashes.
// Must run before the framework opens the display.
class HeadlessDisplay
{
public:
    HeadlessDisplay();
    ~HeadlessDisplay();

    HeadlessDisplay (const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator= (const HeadlessDisplay&) = delete;

private:
    // Ends and reaps the server, if one runs.
    void stopServer() noexcept;

    int serverPid = -1;
};

// What a host does before any window exists: Xlib made safe for the plug-in's own GUI thread, and
// X errors (a window manager's properties missing on a bare server) logged instead of fatal.
void prepareXlibForHosting();

// True when an X display is reachable, so editors can be put on a desktop window.
bool haveDisplay();

} // namespace aurvel::battery
