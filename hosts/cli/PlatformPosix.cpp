/*
 * Implements the host's system calls for POSIX, with /proc used to tell one run of a process from
 * another. Most functions are thin wrappers that convert a name to its native bytes and leave
 * errno for the caller. Three parts depend on order: the standard descriptors are filled before
 * anything else is opened, standard output is duplicated before it is redirected, and the stop
 * handlers are installed before the functions meant for use inside them matter. closedAtStart and
 * the cached start token are the state kept between calls.
 */
#include "Platform.h"

#include "FileNames.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace aurvel::cli::platform
{
namespace
{
std::string pathOf (const juce::File& file)
{
    return nativeBytesFromName (file.getFullPathName());
}
} // namespace

std::vector<std::string> commandArguments (int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back (nameFromNativeBytes (argv[i]).toStdString());
    return arguments;
}

namespace
{
// Written by openClosedStandardDescriptors and read by wasClosedAtStart, which answers false until
// that has run.
bool closedAtStart[3] = {};
}

void openClosedStandardDescriptors()
{
    // Goes upwards so that the lower numbers are already taken when open picks the lowest free
    // one.
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
    {
        if (::fcntl (descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        closedAtStart[descriptor] = true;
        // open takes the lowest free number, which is this one while the ones below it are open.
        const int opened = ::open ("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor)
        {
            ::dup2 (opened, descriptor);
            ::close (opened);
        }
    }
}

bool isOutOfDescriptors()
{
    // Tries a real open, since the earlier failure left no errno to look at. EMFILE is the limit
    // of this process, ENFILE that of the whole system.
    const int probe = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0)
        ::close (probe);
    return probe < 0 && (errno == EMFILE || errno == ENFILE);
}

bool wasClosedAtStart (int standardDescriptor)
{
    return standardDescriptor >= 0 && standardDescriptor <= 2 && closedAtStart[standardDescriptor];
}

int createNewFile (const juce::File& file)
{
    // O_EXCL makes the check and the creation one step, so two processes cannot both create the
    // same name. The umask narrows the 0666.
    return ::open (pathOf (file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int createOrTruncate (const juce::File& file)
{
    // Only the owner may read a file created here; one that already exists keeps its permissions.
    return ::open (pathOf (file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

int openForReading (const juce::File& file)
{
    return ::open (pathOf (file).c_str(), O_RDONLY | O_CLOEXEC);
}

long writeSome (int descriptor, const char* bytes, size_t numBytes)
{
    // At most 16 MiB per call, so a large buffer needs a loop such as writeAll.
    return (long) ::write (descriptor, bytes, std::min<size_t> (numBytes, 1 << 24));
}

int writeErrorNumber (int reported)
{
    return reported;
}

long readSome (int descriptor, char* bytes, size_t numBytes)
{
    return (long) ::read (descriptor, bytes, numBytes);
}

bool seekTo (int descriptor, juce::int64 position)
{
    return ::lseek (descriptor, position, SEEK_SET) == position;
}

bool closeFile (int descriptor)
{
    return ::close (descriptor) == 0;
}

bool isTerminal (int descriptor)
{
    return ::isatty (descriptor) == 1;
}

juce::int64 sizeOfOpenFile (int descriptor)
{
    struct stat info
    {
    };
    return ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) ? (juce::int64) info.st_size : -1;
}

FILE* openStreamForReading (const juce::File& file)
{
    // The "e" asks the C library for close-on-exec, as O_CLOEXEC does elsewhere, so children do
    // not inherit the file.
    return std::fopen (pathOf (file).c_str(), "rbe");
}

FileKind kindOf (const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat (pathOf (file).c_str(), &info) != 0)
        return FileKind::missing;
    return S_ISREG (info.st_mode) ? FileKind::regularFile : S_ISDIR (info.st_mode) ? FileKind::folder : FileKind::other;
}

bool removeFile (const juce::File& file)
{
    return ::unlink (pathOf (file).c_str()) == 0;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Device and inode number together identify a file, so hard links and links to it compare
    // equal; if either name cannot be looked up the answer is false.
    struct stat first
    {
    }, second{};
    return ::stat (pathOf (a).c_str(), &first) == 0 && ::stat (pathOf (b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool flushToDisk (const juce::File& file)
{
    // fsync works on the file rather than on this descriptor's writes, so opening it for reading
    // is enough.
    const int descriptor = ::open (pathOf (file).c_str(), O_RDONLY);
    const bool synced = descriptor >= 0 && ::fsync (descriptor) == 0;
    if (descriptor >= 0)
        ::close (descriptor);
    return synced;
}

std::string replaceFile (const juce::File& from, const juce::File& to)
{
    // rename swaps the name in one step, so a reader of the target sees the old file or the new
    // one. Both must be on the same file system.
    if (std::rename (pathOf (from).c_str(), pathOf (to).c_str()) != 0)
        return std::strerror (errno);
    return {};
}

bool addName (const juce::File& existing, const juce::File& newName)
{
    // Fails when newName already exists, so nothing is overwritten.
    return ::link (pathOf (existing).c_str(), pathOf (newName).c_str()) == 0;
}

void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat info
    {
    };
    // The mask drops the file type: 0100644 becomes 0644.
    if (::stat (pathOf (from).c_str(), &info) == 0)
        ::chmod (pathOf (to).c_str(), info.st_mode & 07777);
}

OutputKind outputKindOf (const juce::File& file)
{
    struct stat info
    {
    };
    // lstat looks at a link itself rather than its target. Only ENOENT counts as absent; a name
    // that cannot be examined, for lack of permission for instance, must not pass for a free one.
    if (::lstat (pathOf (file).c_str(), &info) != 0)
        return errno == ENOENT ? OutputKind::absent : OutputKind::somethingElse;
    if (S_ISREG (info.st_mode))
        return OutputKind::regularFile;
    if (S_ISDIR (info.st_mode))
        return OutputKind::folder;
    if (!S_ISLNK (info.st_mode))
        return OutputKind::somethingElse;
    // A link is followed to its end; one that leads nowhere is refused rather than replaced by a file.
    return ::stat (pathOf (file).c_str(), &info) == 0 && S_ISREG (info.st_mode) ? OutputKind::linkToRegularFile
                                                                                : OutputKind::somethingElse;
}

juce::File followLinks (const juce::File& file)
{
    // Given a null buffer, realpath allocates the result, which is why it is freed below. If it
    // fails, the name is returned as given.
    char* resolved = ::realpath (pathOf (file).c_str(), nullptr);
    if (resolved == nullptr)
        return file;
    const juce::File target (nameFromNativeBytes (resolved));
    std::free (resolved);
    return target;
}

bool isRepositionable (int descriptor)
{
    struct stat info
    {
    };
    // With O_APPEND each write goes to the end whatever the offset, so seeking back to patch a
    // header would not work.
    const int flags = ::fcntl (descriptor, F_GETFL);
    return ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && flags >= 0 && (flags & O_APPEND) == 0 &&
           ::lseek (descriptor, 0, SEEK_CUR) >= 0;
}

juce::int64 currentPosition (int descriptor)
{
    return (juce::int64)::lseek (descriptor, 0, SEEK_CUR);
}

namespace
{
// The boot's id (a hash of it) and the process's start time in clock ticks since boot: together they name one run.
std::string startTokenOf (int id)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", id);
    const juce::String stat = juce::File (path).loadFileAsString();
    // The program's name stands in parentheses and may itself contain spaces or a closing one, so
    // the last one is searched for.
    const int afterName = stat.lastIndexOfChar (')');
    if (afterName < 0)
        return {};
    // Fields after the name begin at the third; the start time is the twenty-second.
    const auto fields = juce::StringArray::fromTokens (stat.substring (afterName + 1), " ", "");
    if (fields.size() < 20)
        return {};
    const auto bootId = juce::File ("/proc/sys/kernel/random/boot_id").loadFileAsString().trim();
    if (bootId.isEmpty())
        return {};
    std::uint32_t bootHash = 2166136261u;
    for (const auto ch : bootId.toStdString())
        bootHash = (bootHash ^ (std::uint8_t) ch) * 16777619u;
    char token[48];
    // Eight hex digits and a dash make a prefix of nine characters, which provenGone compares to
    // recognise the boot.
    std::snprintf (token, sizeof (token), "%08" PRIx32 "-%" PRIx64, bootHash,
                   (std::uint64_t) fields[19].getLargeIntValue());
    return token;
}
} // namespace

std::string processStartToken()
{
    static const std::string token = startTokenOf ((int) ::getpid());
    return token;
}

bool provenGone (int id, const std::string& startToken)
{
    // kill gives zero and negative ids a meaning of their own (process groups), so they must not
    // reach it.
    if (id <= 0 || startToken.empty())
        return false;
    const auto ours = processStartToken();
    // Another boot's file may be another machine's on a shared disk; only this boot's runs can be checked.
    if (ours.size() < 9 || startToken.compare (0, 9, ours, 0, 9) != 0)
        return false;
    // Signal 0 only tests whether the process exists. A refusal for lack of permission means that
    // it does, so only ESRCH proves it gone.
    if (::kill ((pid_t) id, 0) != 0 && errno == ESRCH)
        return true;
    const auto now = startTokenOf (id);
    return !now.empty() && now != startToken;
}

int processId()
{
    return (int) ::getpid();
}

void readStandardInputAsBytes() {}

int takeStandardOutput()
{
    // Text still buffered belongs to the real standard output; flushed later, it would go to
    // stderr.
    std::fflush (stdout);
    const int audio = ::dup (1);
    // The copy must exist before descriptor 1 is pointed at stderr, or the real output would be
    // lost.
    if (audio < 0 || ::dup2 (2, 1) < 0)
        return -1;
    return audio;
}

bool isFifo (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (pathOf (file).c_str(), &info) == 0 && S_ISFIFO (info.st_mode);
}

int openFifoOnceWritten (const juce::File& file, int timeoutMs)
{
    // Opening a FIFO waits for a writer without end; opened without waiting, it is watched for a while instead.
    const int descriptor = ::open (pathOf (file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    pollfd watch{descriptor, POLLIN, 0};
    if (::poll (&watch, 1, timeoutMs) <= 0)
    {
        ::close (descriptor);
        return -2;
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is blocking again by now, so later reads wait for the writer instead of
    // failing with EAGAIN.
    return descriptor;
}

namespace
{
// Every signal whose default action ends the process, faults included, so that even a crash removes what it
// staged; SIGPIPE and SIGXFSZ are ignored instead, so that the write fails and the command says why.
sigset_t stopSignals()
{
    // SIGKILL and SIGSTOP are left out because no process can catch them.
    sigset_t set;
    sigemptyset (&set);
    for (const int signalNumber : {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,    SIGUSR1,
                                   SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGIO,   SIGPROF, SIGSYS, SIGVTALRM, SIGXCPU,
#ifdef SIGSTKFLT
                                   SIGSTKFLT,
#endif
#ifdef SIGPWR
                                   SIGPWR,
#endif
                                   SIGRTMIN})
        sigaddset (&set, signalNumber);
    // SIGRTMIN and SIGRTMAX can be values known only at run time, so the range is added in a loop.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset (&set, signalNumber);
    return set;
}
} // namespace

void catchStopSignals (void (*handler) (int))
{
    const sigset_t set = stopSignals();
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    {
        if (sigismember (&set, signalNumber) != 1)
            continue;
        struct sigaction current
        {
        };
        // A signal ignored by whoever started the program (nohup) stays ignored; one some other code
        // already handles (a sanitizer's fault report) stays with it.
        if (::sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        // Without SA_RESTART in the flags, a blocking read or write that the handler interrupts
        // can fail with EINTR, which the callers' loops retry.
        struct sigaction action
        {
        };
        action.sa_handler = handler;
        action.sa_mask = set; // one cleanup at a time
        ::sigaction (signalNumber, &action, nullptr);
    }
    // With these ignored, such writes fail with EFBIG and EPIPE. Ignored signals stay ignored in
    // the programs startChild launches, while caught ones return to their default there.
    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);
}

bool isFaultSignal (int signalNumber)
{
    return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL ||
           signalNumber == SIGTRAP || signalNumber == SIGSYS || signalNumber == SIGABRT;
}

// unlink may be called in a signal handler, and taking the path as ready bytes avoids any
// allocation there; the same holds for rmdir below.
void removeFileInHandler (const char* nativePath)
{
    ::unlink (nativePath);
}

void removeEmptyFolderInHandler (const char* nativePath)
{
    ::rmdir (nativePath);
}

void stopChild (int processId, int signalNumber)
{
    ::kill (processId, signalNumber);
}

void endAsSignalWould (int signalNumber)
{
    // The raised signal is held until the handler returns, and then ends the program as the original would have.
    struct sigaction action
    {
    };
    // The default must be back before the raise, or the pending signal would enter the handler
    // again.
    action.sa_handler = SIG_DFL;
    ::sigaction (signalNumber, &action, nullptr);
    ::raise (signalNumber);
}

int startChild (const std::vector<std::string>& arguments, const juce::File& stdoutFile, const juce::File& stderrFile,
                const juce::File&)
{
    std::vector<std::string> copies;
    for (const auto& a : arguments)
        copies.push_back (nativeBytesFromName (juce::String::fromUTF8 (a.c_str())));
    // Pointers are taken only once copies is complete, since growing it could move the strings. It
    // must also outlive the spawn call.
    std::vector<char*> argv;
    for (auto& a : copies)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    const auto outputPath = pathOf (stdoutFile), errorPath = pathOf (stderrFile);
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // argv[0] is used as a path, without a search through PATH, so the first argument must name
    // the program file itself.
    const int failed = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns its error instead of setting errno, so it is stored there for the
    // caller.
    if (failed != 0)
        errno = failed;
    return failed != 0 ? -1 : (int) child;
}

EndedChild waitForAnyChild()
{
    int status = 0;
    EndedChild ended;
    ended.processId = (int) ::waitpid (-1, &status, 0);
    if (ended.processId < 0)
        return ended;
    // Follows the shell's convention: a child ended by signal 9 gives 137. abnormalEnd tells it
    // from a child that itself exited with 137.
    ended.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    if (WIFSIGNALED (status))
        ended.abnormalEnd = "ended by signal " + juce::String (WTERMSIG (status));
    return ended;
}

} // namespace aurvel::cli::platform
