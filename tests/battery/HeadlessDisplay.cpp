#include "HeadlessDisplay.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The full path of a program on PATH, or empty.
std::string findOnPath (const char* program)
{
    const char* path = std::getenv ("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min (folders.find (':', start), folders.size());
        const auto candidate = (end > start ? folders.substr (start, end - start) : std::string (".")) + "/" + program;
        if (access (candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Closes every descriptor from first on; safe between fork and exec.
void closeFrom (int first) noexcept
{
#ifdef SYS_close_range
    if (syscall (SYS_close_range, (unsigned) first, ~0u, 0u) == 0)
        return;
#endif
    for (int fd = first; fd < 1024; ++fd)
        close (fd);
}

// The line the server writes once it listens, waiting at most ten seconds for it.
std::string readDisplayNumber (int fd)
{
    std::string number;
    for (int waited = 0; waited < 10000;)
    {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll (&ready, 1, 100);
        if (polled == 0)
        {
            waited += 100;
            continue;
        }
        char c = 0;
        if (polled < 0 || read (fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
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
    const auto server = findOnPath ("Xvfb");
    if (server.empty())
        return;

    // Everything the child needs is made here: between fork and exec a process with threads may only make
    // async-signal-safe calls, and an allocation there can deadlock on a lock another thread held.
    int pipeFds[2];
    if (pipe2 (pipeFds, O_CLOEXEC) != 0)
        return;
    const int devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);
    // The server writes its display number to descriptor 3, which the child makes of the pipe's end.
    const std::vector<std::string> words{server,         "-displayfd", "3",   "-screen", "0",
                                         "1600x1200x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);
    const pid_t parent = getpid();

    const pid_t pid = devNull >= 0 ? fork() : -1;
    if (pid == 0)
    {
        // The server must not outlive a test that crashes, nor hold the test's output open.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit (127);
        dup2 (pipeFds[1], 3);
        dup2 (devNull, 0);
        dup2 (devNull, 1);
        dup2 (devNull, 2);
        closeFrom (4);
        execve (argv[0], argv.data(), environ);
        _exit (127);
    }
    close (pipeFds[1]);
    if (devNull >= 0)
        close (devNull);
    if (pid < 0)
    {
        close (pipeFds[0]);
        return;
    }

    const auto number = readDisplayNumber (pipeFds[0]);
    close (pipeFds[0]);
    serverPid = pid;
    if (number.empty())
    {
        stopServer();
        return;
    }
    setenv ("DISPLAY", (":" + number).c_str(), 1);
}

HeadlessDisplay::~HeadlessDisplay()
{
    stopServer();
}

void HeadlessDisplay::stopServer() noexcept
{
    if (serverPid <= 0)
        return;
    // Asked first; a server that has not gone within two seconds is killed, and reaped either way.
    kill (serverPid, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        if (waitpid (serverPid, nullptr, WNOHANG) != 0)
        {
            serverPid = -1;
            return;
        }
        usleep (10000);
    }
    kill (serverPid, SIGKILL);
    waitpid (serverPid, nullptr, 0);
    serverPid = -1;
}

bool haveDisplay()
{
    static const bool reachable = displayOpens();
    return reachable;
}

} // namespace aurvel::battery
