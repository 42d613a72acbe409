/*
 * Carries out the program's file, descriptor and child process work through Windows calls. Paths
 * pass through pathOf into the wide-character API, and openShared and writeSome turn system errors
 * into errno values for their callers. startChild enters a child in running and its staged-file
 * pattern in stages, and waitForAnyChild takes both entries out once the child has ended.
 * stopChild may run on the stop handler's thread meanwhile, so it keeps away from running and
 * shares just the fixed array stages and the flag stopping with the batch.
 */
#include "Platform.h"

#include "FileNames.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace aurvel::cli::platform
{
namespace
{
// The C runtime takes at most an int per call.
constexpr size_t maxPiece = 1 << 24;

// The copy is made at once because the pointer belongs to the juce string and must not outlive it.
std::wstring wide (const juce::String& text)
{
    return std::wstring (text.toWideCharPointer());
}

std::wstring wideFromUtf8 (const std::string& text)
{
    return wide (juce::String::fromUTF8 (text.c_str(), (int) text.size()));
}

// Names are turned back into their native bytes before widening, the reverse of what
// commandArguments does with nameFromNativeBytes. A path that skipped this step could name a
// different file.
std::wstring pathOf (const juce::File& file)
{
    return wideFromUtf8 (nativeBytesFromName (file.getFullPathName()));
}

// A file the stop handler can delete while it is still open, so that Ctrl-C leaves no staged file behind.
int openShared (const juce::File& file, DWORD creation, int flags)
{
    // FILE_SHARE_DELETE is what lets DeleteFileW succeed while the descriptor is open. Writing is
    // not shared, so a second open for writing fails until this one is closed. The null security
    // attributes keep the handle from being inherited by children.
    const HANDLE handle = ::CreateFileW (pathOf (file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        // Callers look at errno as after a C runtime open, so the system error is translated: a
        // name already taken becomes EEXIST, a missing folder ENOENT, and whatever has no entry
        // here EIO.
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS      ? EEXIST
                : error == ERROR_ACCESS_DENIED                                   ? EACCES
                : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                                                                                 : EIO;
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both. On
    // failure the handle still belongs to this function, which has to close it.
    const int descriptor = ::_open_osfhandle ((intptr_t) handle, flags);
    if (descriptor < 0)
        ::CloseHandle (handle);
    return descriptor;
}

std::string messageFor (DWORD error)
{
    // The system allocates the text and LocalFree releases it. The pointer stays null when the
    // code has no text, and the message is then "error " with the number. Trimming drops the line
    // break that system messages end with.
    wchar_t* text = nullptr;
    ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                      nullptr, error, 0, (LPWSTR) &text, 0, nullptr);
    const auto message = text != nullptr ? juce::String (text).trim() : "error " + juce::String ((int) error);
    ::LocalFree (text);
    return message.toStdString();
}

// One argument as the C runtime of the child splits its command line again.
void appendQuoted (std::wstring& line, const std::wstring& argument)
{
    if (!line.empty())
        line += L' ';
    // An empty argument has to be quoted too, or it would vanish from the child's argument list.
    if (!argument.empty() && argument.find_first_of (L" \t\n\v\"") == std::wstring::npos)
    {
        line += argument;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i)
    {
        // Backslashes are literal unless a quote follows them, so a run is counted first and
        // written out once the character after it is known.
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\')
            ++i, ++backslashes;
        if (i == argument.size())
        {
            line.append (backslashes * 2, L'\\');
            break;
        }
        // A quote inside the argument needs its preceding backslashes doubled and one more for
        // itself. One backslash and a quote thus become three backslashes and a quote.
        if (argument[i] == L'"')
            line.append (backslashes * 2 + 1, L'\\');
        else
            line.append (backslashes, L'\\');
        line += argument[i];
    }
    line += L'"';
}

// Opens a file whose handle a child can inherit, which standard streams passed through
// STARTUPINFOW need. The caller closes the handle and checks for INVALID_HANDLE_VALUE.
HANDLE inheritable (const std::wstring& path, DWORD access, DWORD creation)
{
    SECURITY_ATTRIBUTES attributes{sizeof (attributes), nullptr, TRUE};
    return ::CreateFileW (path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, creation,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Owns the process handle until waitForAnyChild closes it. Windows does not give the id to another
// process while that handle is open.
struct Running
{
    int processId;
    HANDLE process;
};
// Has no lock, so startChild and waitForAnyChild must be called from the same thread.
std::vector<Running> running;

// What each child stages, kept where the stop handler can read it without allocating.
constexpr int maxChildren = 256; // as many as a batch runs at once
// A processId of 0 marks a free slot. The pattern counts only while the id is set.
struct Stages
{
    std::atomic<DWORD> processId{0};
    wchar_t pattern[MAX_PATH * 4];
};
Stages stages[maxChildren];

// A pattern that does not fit with its terminating null, or that finds no free slot, is not
// recorded. stopChild then still ends the child but has no pattern to remove files by.
void noteStages (DWORD processId, const juce::File& pattern)
{
    const auto path = pathOf (pattern);
    if (path.size() >= std::size (stages[0].pattern))
        return;
    for (auto& entry : stages)
        if (entry.processId.load() == 0)
        {
            std::wcscpy (entry.pattern, path.c_str());
            // Stored after the pattern is complete, so a handler that finds the id on its own
            // thread also finds the whole text.
            entry.processId.store (processId);
            return;
        }
}

void forgetStages (DWORD processId)
{
    for (auto& entry : stages)
        if (entry.processId.load() == processId)
            entry.processId.store (0);
}

// Copied before the child is ended, since the batch forgets a child as soon as it has ended.
bool stagesOf (DWORD processId, wchar_t (&pattern)[std::size (Stages{}.pattern)])
{
    for (auto& entry : stages)
        if (entry.processId.load() == processId)
        {
            std::wcscpy (pattern, entry.pattern);
            return true;
        }
    return false;
}

// Works in stack buffers alone, because it runs while the program is being stopped and the heap
// may be in the middle of a change on another thread.
void removeMatching (const wchar_t* pattern)
{
    wchar_t folder[std::size (Stages{}.pattern)];
    std::wcscpy (folder, pattern);
    // The search returns bare file names, so the folder is kept with its last backslash to be put
    // before each: C:\out\part* leaves C:\out\.
    if (wchar_t* slash = std::wcsrchr (folder, L'\\'))
        slash[1] = 0;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW (pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        wchar_t path[std::size (Stages{}.pattern) + MAX_PATH];
        std::wcscpy (path, folder);
        std::wcscat (path, found.cFileName);
        ::DeleteFileW (path);
    } while (::FindNextFileW (search, &found));
    ::FindClose (search);
}

// Set by the stop handler, which runs on a thread of its own: the batch then waits for it to end the program
// rather than finishing, and ending it, while the handler still cleans up.
std::atomic<bool> stopping{false};
} // namespace

std::vector<std::string> commandArguments (int, char**)
{
    // The narrow argv went through the ANSI code page, which cannot spell most names; the wide line holds them all.
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* wideArguments = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        // Index 0 is the program's own name, which callers do not expect among the arguments. If
        // the line cannot be split, the result is empty.
        for (int i = 1; i < count; ++i)
            arguments.push_back (nameFromNativeBytes (juce::String (wideArguments[i]).toStdString()).toStdString());
        ::LocalFree (wideArguments);
    }
    return arguments;
}

namespace
{
// Filled by openClosedStandardDescriptors, so wasClosedAtStart answers false for all three until
// that has run.
bool closedAtStart[3] = {};
}

// Has to run before other files are opened. A free descriptor from 0 to 2 would otherwise go to
// the next file, and text meant for standard output or error would be written into it.
void openClosedStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
    {
        // -2 is the C runtime's mark for a standard stream the process was started without.
        const intptr_t handle = ::_get_osfhandle (descriptor);
        if (handle != -1 && handle != -2 && handle != 0)
            continue;
        closedAtStart[descriptor] = true;
        const int opened = ::_open ("NUL", descriptor == 0 ? _O_RDONLY : _O_WRONLY);
        // The runtime hands out the lowest free number, which is normally the one being filled. If
        // it is another, NUL is duplicated onto the right number and the spare closed.
        if (opened >= 0 && opened != descriptor)
        {
            ::_dup2 (opened, descriptor);
            ::_close (opened);
        }
    }
}

// NUL can be opened whatever the state of the disk, so a failure with EMFILE points at the
// descriptor table and not at a path. errno is read only after a failed open, since success leaves
// it stale.
bool isOutOfDescriptors()
{
    const int probe = ::_open ("NUL", _O_RDONLY | _O_NOINHERIT);
    if (probe >= 0)
        ::_close (probe);
    return probe < 0 && errno == EMFILE;
}

bool wasClosedAtStart (int standardDescriptor)
{
    return standardDescriptor >= 0 && standardDescriptor <= 2 && closedAtStart[standardDescriptor];
}

// CREATE_NEW checks and creates in one step, so of two processes asking for the same name just one
// succeeds and the other gets EEXIST.
int createNewFile (const juce::File& file)
{
    return openShared (file, CREATE_NEW, _O_BINARY | _O_WRONLY);
}

int createOrTruncate (const juce::File& file)
{
    return openShared (file, CREATE_ALWAYS, _O_BINARY | _O_WRONLY);
}

int openForReading (const juce::File& file)
{
    return ::_wopen (pathOf (file).c_str(), _O_BINARY | _O_RDONLY | _O_NOINHERIT);
}

// May write less than asked, at most 16777216 bytes a call, so the caller repeats with the rest:
// 40000000 bytes take at least three calls.
long writeSome (int descriptor, const char* bytes, size_t numBytes)
{
    const long written = (long) ::_write (descriptor, bytes, (unsigned int) std::min (numBytes, maxPiece));
    // Must follow the write directly, because writeErrorNumber reads the system's last error and
    // another call could replace it.
    if (written < 0)
        errno = writeErrorNumber (errno);
    return written;
}

int writeErrorNumber (int reported)
{
    // The C runtime reports a pipe whose reader has gone as EINVAL; the system's own error tells.
    const DWORD error = ::GetLastError();
    if (reported == EINVAL &&
        (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED))
        return EPIPE;
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return ENOSPC;
    return reported;
}

// Returns 0 at the end of the input and -1 on failure. As with writeSome, a short count is normal.
long readSome (int descriptor, char* bytes, size_t numBytes)
{
    return (long) ::_read (descriptor, bytes, (unsigned int) std::min (numBytes, maxPiece));
}

bool seekTo (int descriptor, juce::int64 position)
{
    return ::_lseeki64 (descriptor, position, SEEK_SET) == position;
}

bool closeFile (int descriptor)
{
    return ::_close (descriptor) == 0;
}

// True for character devices in general, not just for a console window.
bool isTerminal (int descriptor)
{
    return ::_isatty (descriptor) != 0;
}

// Pipes, consoles and failed queries give -1, so 0 means a regular file that is really empty.
juce::int64 sizeOfOpenFile (int descriptor)
{
    struct _stati64 info
    {
    };
    return ::_fstati64 (descriptor, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG ? (juce::int64) info.st_size
                                                                                        : -1;
}

// The N keeps children from inheriting the stream's handle. Returns null on failure.
FILE* openStreamForReading (const juce::File& file)
{
    return ::_wfopen (pathOf (file).c_str(), L"rbN");
}

// Any failed query counts as missing here, whatever its cause. outputKindOf is the one that tells
// an absent file from one it cannot examine.
FileKind kindOf (const juce::File& file)
{
    const DWORD attributes = ::GetFileAttributesW (pathOf (file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regularFile;
}

bool removeFile (const juce::File& file)
{
    return ::DeleteFileW (pathOf (file).c_str()) != 0;
}

// Compares volume serial number and file index instead of paths, so different spellings and hard
// links of one file match. If either file cannot be opened the answer is false.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    auto identify = [] (const juce::File& file, BY_HANDLE_FILE_INFORMATION& info)
    {
        // Access 0 asks for the file's attributes alone, which works even where reading is
        // refused. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
        const HANDLE handle =
            ::CreateFileW (pathOf (file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = ::GetFileInformationByHandle (handle, &info) != 0;
        ::CloseHandle (handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identify (a, first) && identify (b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool flushToDisk (const juce::File& file)
{
    // Windows flushes only through a handle that may write.
    const int descriptor = ::_wopen (pathOf (file).c_str(), _O_BINARY | _O_WRONLY | _O_NOINHERIT);
    const bool flushed = descriptor >= 0 && ::_commit (descriptor) == 0;
    if (descriptor >= 0)
        ::_close (descriptor);
    return flushed;
}

// Returns an empty string on success and the system's message otherwise. Copying is not allowed by
// the flags, so a move to another volume fails instead of turning into a slow, interruptible copy.
std::string replaceFile (const juce::File& from, const juce::File& to)
{
    if (::MoveFileExW (pathOf (from).c_str(), pathOf (to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return messageFor (::GetLastError());
}

// Makes a hard link, which fails if newName exists and so cannot overwrite anything. Both names
// must lie on the same volume.
bool addName (const juce::File& existing, const juce::File& newName)
{
    return ::CreateHardLinkW (pathOf (newName).c_str(), pathOf (existing).c_str(), nullptr) != 0;
}

void copyPermissions (const juce::File&, const juce::File&) {}

OutputKind outputKindOf (const juce::File& file)
{
    const DWORD attributes = ::GetFileAttributesW (pathOf (file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = ::GetLastError();
        // Just these two errors show that nothing has the name. Another one, such as denied
        // access, must not make the name look free.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OutputKind::absent
                                                                              : OutputKind::somethingElse;
    }
    // Tested before the reparse point, so a link to a folder counts as a folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return OutputKind::folder;
    // A link would be replaced by a plain file rather than written through.
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return OutputKind::somethingElse;
    return OutputKind::regularFile;
}

juce::File followLinks (const juce::File& file)
{
    return file;
}

// The seek by 0 moves nothing and only asks whether a position exists. The type test comes first
// because a seek on a pipe or console is no reliable sign.
bool isRepositionable (int descriptor)
{
    const HANDLE handle = (HANDLE)::_get_osfhandle (descriptor);
    return handle != INVALID_HANDLE_VALUE && ::GetFileType (handle) == FILE_TYPE_DISK &&
           ::_lseeki64 (descriptor, 0, SEEK_CUR) >= 0;
}

juce::int64 currentPosition (int descriptor)
{
    return (juce::int64)::_lseeki64 (descriptor, 0, SEEK_CUR);
}

namespace
{
// Windows gives each process a creation time of its own, which with the id names one run on this machine.
std::string startTokenOf (HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes (process, &created, &exited, &kernel, &user))
        return {};
    char token[48];
    // The low half is padded to eight digits so that different times cannot run together into one
    // text: high 1 and low 2 give 100000002 after the dash.
    std::snprintf (token, sizeof (token), "00000000-%lx%08lx", (unsigned long) created.dwHighDateTime,
                   (unsigned long) created.dwLowDateTime);
    return token;
}
} // namespace

std::string processStartToken()
{
    static const std::string token = startTokenOf (::GetCurrentProcess());
    return token;
}

// Answers true only on evidence, and doubt of any kind gives false. The evidence is an unused id,
// an ended process, or a start token that differs because the id now belongs to a later process.
bool provenGone (int id, const std::string& startToken)
{
    if (id <= 0 || startToken.empty())
        return false;
    const HANDLE process = ::OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) id);
    if (process == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER; // no process has the id
    DWORD code = 0;
    // An ended process can still be opened while somebody holds a handle to it, so opening it does
    // not show that it runs.
    const bool ended = ::GetExitCodeProcess (process, &code) && code != STILL_ACTIVE;
    const auto now = startTokenOf (process);
    ::CloseHandle (process);
    return ended || (!now.empty() && now != startToken);
}

int processId()
{
    return (int) ::GetCurrentProcessId();
}

void readStandardInputAsBytes()
{
    ::_setmode (::_fileno (stdin), _O_BINARY);
}

// Returns a private descriptor for the real standard output and points descriptor 1 at standard
// error, so later prints cannot mix with the audio. Binary mode matters because text mode would
// expand each byte 0x0A into two.
int takeStandardOutput()
{
    // Text already buffered belongs to the real output. Flushed after the switch, it would end up
    // on standard error.
    std::fflush (stdout);
    const int audio = ::_dup (::_fileno (stdout));
    if (audio < 0 || ::_dup2 (::_fileno (stderr), ::_fileno (stdout)) < 0)
        return -1;
    ::_setmode (audio, _O_BINARY);
    return audio;
}

bool isFifo (const juce::File&)
{
    return false;
}

int openFifoOnceWritten (const juce::File&, int)
{
    errno = ENOSYS;
    return -1;
}

// The C runtime resets a signal to its default action before calling the handler, so each
// registration serves one delivery.
void catchStopSignals (void (*handler) (int))
{
    for (const int signalNumber : {SIGINT, SIGBREAK, SIGTERM})
        std::signal (signalNumber, handler);
}

bool isFaultSignal (int signalNumber)
{
    return signalNumber == SIGSEGV || signalNumber == SIGFPE || signalNumber == SIGILL || signalNumber == SIGABRT;
}

// RemoveDirectoryW refuses a folder that still has entries, so nothing inside can be lost. The
// path is converted in a stack buffer to avoid allocating in a handler, and if it does not fit,
// nothing is removed.
void removeEmptyFolderInHandler (const char* nativePath)
{
    wchar_t path[MAX_PATH * 8];
    if (::MultiByteToWideChar (CP_UTF8, 0, nativePath, -1, path, (int) std::size (path)) > 0)
        ::RemoveDirectoryW (path);
}

void removeFileInHandler (const char* nativePath)
{
    wchar_t path[MAX_PATH * 8];
    if (::MultiByteToWideChar (CP_UTF8, 0, nativePath, -1, path, (int) std::size (path)) > 0)
        ::DeleteFileW (path);
}

// The order matters: stopping is set before the child dies, so the batch finds it set when its
// wait returns, and the pattern is copied before forgetStages can free the slot.
void stopChild (int processId, int signalNumber)
{
    // Windows passes no signal on to one process, so the child is ended and its staged files are removed here.
    stopping.store (true);
    wchar_t pattern[std::size (Stages{}.pattern)];
    const bool staged = stagesOf ((DWORD) processId, pattern);
    // TerminateProcess returns before the process is gone. Files it holds open may resist deletion
    // until then, so the wait comes first, limited to five seconds.
    if (const HANDLE process = ::OpenProcess (PROCESS_TERMINATE | SYNCHRONIZE, FALSE, (DWORD) processId))
    {
        ::TerminateProcess (process, (UINT) (128 + signalNumber));
        ::WaitForSingleObject (process, 5000);
        ::CloseHandle (process);
    }
    if (staged)
        removeMatching (pattern);
}

// Leaves without running destructors or exit handlers, which could block on state the interrupted
// threads hold. SIGINT, number 2, gives exit code 130.
void endAsSignalWould (int signalNumber)
{
    ::_exit (128 + signalNumber);
}

// Returns the child's process id, or -1 if a file could not be opened or the process not started.
// arguments must hold at least the program's path, which also heads the command line.
int startChild (const std::vector<std::string>& arguments, const juce::File& stdoutFile, const juce::File& stderrFile,
                const juce::File& stagedPattern)
{
    std::wstring line;
    for (const auto& a : arguments)
        appendQuoted (line, wideFromUtf8 (nativeBytesFromName (juce::String::fromUTF8 (a.c_str()))));

    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child reads from NUL, so it cannot consume input meant for the batch.
    startup.hStdInput = inheritable (L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable (pathOf (stdoutFile), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable (pathOf (stderrFile), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const bool opened = startup.hStdInput != INVALID_HANDLE_VALUE && startup.hStdOutput != INVALID_HANDLE_VALUE &&
                        startup.hStdError != INVALID_HANDLE_VALUE;
    // CreateProcessW may write into the command line, hence the mutable data(). TRUE lets the
    // child inherit the three handles.
    const bool started = opened && ::CreateProcessW (wideFromUtf8 (arguments[0]).c_str(), line.data(), nullptr, nullptr,
                                                     TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child has its own copies by now, so these are closed whether or not it started. Left
    // open, they would leak with every child.
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    if (!started)
        return -1;
    ::CloseHandle (process.hThread);
    running.push_back ({(int) process.dwProcessId, process.hProcess});
    noteStages (process.dwProcessId, stagedPattern);
    return (int) process.dwProcessId;
}

// Waits until a child has ended, then closes its handle and drops its records. With no child
// running, or if the wait itself fails, it returns a default EndedChild.
EndedChild waitForAnyChild()
{
    EndedChild ended;
    if (running.empty())
        return ended;
    // One wait watches at most MAXIMUM_WAIT_OBJECTS handles, so more children are looked at in turns.
    for (size_t first = 0;; first = first + MAXIMUM_WAIT_OBJECTS < running.size() ? first + MAXIMUM_WAIT_OBJECTS : 0)
    {
        std::vector<HANDLE> handles;
        for (size_t i = first; i < running.size() && handles.size() < MAXIMUM_WAIT_OBJECTS; ++i)
            handles.push_back (running[i].process);
        // Up to 64 children fit in one wait without a limit. With 100, first goes 0, 64, 0 and so
        // on, and each group is watched for 20 ms.
        const DWORD timeout = running.size() <= MAXIMUM_WAIT_OBJECTS ? INFINITE : 20;
        const DWORD woken = ::WaitForMultipleObjects ((DWORD) handles.size(), handles.data(), FALSE, timeout);
        // Never returns from here: the stop handler's thread ends the whole process.
        if (stopping.load())
            ::Sleep (INFINITE);
        if (woken == WAIT_TIMEOUT)
            continue;
        if (woken >= WAIT_OBJECT_0 + handles.size())
            return ended;
        // The wait reports a place within the group, so first is added: group start 64 and place 3
        // mean running[67].
        const auto which = running.begin() + (std::ptrdiff_t) (first + (woken - WAIT_OBJECT_0));
        DWORD code = 1;
        ::GetExitCodeProcess (which->process, &code);
        ::CloseHandle (which->process);
        forgetStages ((DWORD) which->processId);
        ended.processId = which->processId;
        ended.exitCode = (int) code;
        // Codes from 0xC0000000 up are system error statuses, not chosen exit codes. An access
        // violation, 0xC0000005, is reported this way.
        if (code >= 0xC0000000u)
            ended.abnormalEnd = "ended by exception 0x" + juce::String::toHexString ((int) code);
        running.erase (which);
        return ended;
    }
}

} // namespace aurvel::cli::platform
