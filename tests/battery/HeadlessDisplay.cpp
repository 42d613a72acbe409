#include "HeadlessDisplay.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace aurvel::battery
{
namespace
{

bool displayOpens()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

int logXError (Display* display, XErrorEvent* event)
{
    // A bare server has no window manager, so hosts see the same few errors over and over.
    static int seen = 0;
    if (++seen > 3)
        return 0;
    char text[256] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error (ignored, as hosts do): %s, request %d\n", text, (int) event->request_code);
    return 0;
}

} // namespace

void prepareXlibForHosting()
{
    XInitThreads();
    XSetErrorHandler (logXError);
}

HeadlessDisplay::HeadlessDisplay()
{
    const char* current = std::getenv ("DISPLAY");
    if (current != nullptr && *current != 0)
        return;

    int pipeFds[2];
    if (pipe (pipeFds) != 0)
        return;

    const pid_t pid = fork();
    if (pid == 0)
    {
        close (pipeFds[0]);
        // The server must not outlive a test that crashes, nor hold the test's output open.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = open ("/dev/null", O_RDWR);
        dup2 (devNull, 0);
        dup2 (devNull, 1);
        dup2 (devNull, 2);
        // The server picks a free display number itself and writes it to the pipe, so tests run at once never collide.
        const std::string fd = std::to_string (pipeFds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                "-noreset", (char*) nullptr);
        _exit (127);
    }
    close (pipeFds[1]);
    if (pid < 0)
    {
        close (pipeFds[0]);
        return;
    }

    std::string number;
    char c = 0;
    while (read (pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (pipeFds[0]);

    if (number.empty())
    {
        waitpid (pid, nullptr, 0);
        return;
    }
    serverPid = pid;
    setenv ("DISPLAY", (":" + number).c_str(), 1);
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (serverPid <= 0)
        return;
    kill (serverPid, SIGTERM);
    waitpid (serverPid, nullptr, 0);
}

bool haveDisplay()
{
    static const bool reachable = displayOpens();
    return reachable;
}

} // namespace aurvel::battery
