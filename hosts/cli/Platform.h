#pragma once

// What the command-line host needs of the operating system that POSIX and Windows provide differently:
// descriptors of the C runtime, the standard streams, FIFOs, stop signals and child processes. One
// implementation per system (PlatformPosix.cpp, PlatformWindows.cpp); the commands use only this.
// Every file is opened here under the exact name it was given (FileNames.h), never through the
// framework, which would spell a name that is not UTF-8 differently.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <vector>

namespace aurvel::cli::platform
{

// The arguments after the program's name, as UTF-8 text in which a name's bytes that are not UTF-8 are
// carried (FileNames.h); on Windows they are read as the UTF-16 the system keeps them in.
std::vector<std::string> commandArguments (int argc, char** argv);

// Opens the null device on each of descriptors 0, 1 and 2 that is closed, so that no file, pipe or socket
// the program opens later takes one of their numbers. Called first thing in main.
void openClosedStandardDescriptors();
// True when that descriptor was closed when the program started (and now reads or writes the null device).
bool wasClosedAtStart (int standardDescriptor);
// True when no further descriptor can be opened: for a failure the framework reports without a reason.
bool isOutOfDescriptors();

// Descriptors of the C runtime, in binary mode; -1 (or false) with errno set on failure.
int createNewFile (const juce::File& file); // for writing; fails when the name exists
int createOrTruncate (const juce::File& file);
int openForReading (const juce::File& file);
// One call of at most a bounded piece; the count done, or -1 with errno set (EINTR is the caller's to retry).
long writeSome (int descriptor, const char* bytes, size_t numBytes);
long readSome (int descriptor, char* bytes, size_t numBytes);
// The errno a failed write of the C runtime (writeSome, or a stdio stream's) means: on Windows a pipe whose
// reader has gone is reported as EINVAL, and this gives EPIPE.
int writeErrorNumber (int reported);
bool seekTo (int descriptor, juce::int64 position);
bool closeFile (int descriptor);
bool isTerminal (int descriptor);
// The size of an open regular file, or -1.
juce::int64 sizeOfOpenFile (int descriptor);
// A C stream for reading, for the decoders that take one; nullptr with errno set on failure.
FILE* openStreamForReading (const juce::File& file);

enum class FileKind
{
    missing,
    regularFile,
    folder,
    other // a FIFO, a device, a socket
};
// What the name is, through links; missing also when it cannot be looked at.
FileKind kindOf (const juce::File& file);
bool removeFile (const juce::File& file);
// True when both name one file, also through links or different spellings.
bool isSameFile (const juce::File& a, const juce::File& b);

// Puts a finished file's data on the disk.
bool flushToDisk (const juce::File& file);
// Renames from over to, replacing it; empty on success, else why not.
std::string replaceFile (const juce::File& from, const juce::File& to);
// A second name for an existing file (a hard link), so the old version outlives a rename over the first.
bool addName (const juce::File& existing, const juce::File& newName);
// Gives to the permissions that from has (where the system keeps them), so a replaced file keeps its own.
void copyPermissions (const juce::File& from, const juce::File& to);

// What a name given as an output stands for.
enum class OutputKind
{
    absent,
    regularFile,
    linkToRegularFile,
    folder,
    somethingElse // a FIFO, device, socket, a link to one of those or to nothing, a Windows device name
};
OutputKind outputKindOf (const juce::File& file);
// The regular file a link finally names.
juce::File followLinks (const juce::File& file);

// True when the descriptor is a regular file this process may seek in and write at any position.
bool isRepositionable (int descriptor);
// The descriptor's current offset, or -1.
juce::int64 currentPosition (int descriptor);

// A token that tells this run of the process apart from any other that had or will have its id.
std::string processStartToken();
// True only when the process that wrote these two can be proven gone: no process has the id now, or the one
// that has it started at another time. Unknown cases count as running.
bool provenGone (int processId, const std::string& startToken);

int processId();

// Standard input carries audio bytes unchanged.
void readStandardInputAsBytes();
// A descriptor for the real standard output, which carries bytes unchanged; stdout itself then goes to stderr.
int takeStandardOutput();

bool isFifo (const juce::File& file);
// Opens a FIFO for blocking reads once a program has written into it; -1 with errno set, or -2 after timeoutMs.
int openFifoOnceWritten (const juce::File& file, int timeoutMs);

// The handler is called on every signal whose default ends the program (where it was not ignored when the
// program started); a write into a closed pipe or past the file-size limit fails with an error instead.
void catchStopSignals (void (*handler) (int));
// True for a signal that reports a fault of the program itself, which cannot wait until the handler returns.
bool isFaultSignal (int signalNumber);
// These may be called from that handler; the handler returns after endAsSignalWould. The paths are the
// bytes of nativeBytesFromName.
void removeFileInHandler (const char* nativePath);
void removeEmptyFolderInHandler (const char* nativePath);
void stopChild (int processId, int signalNumber);
void endAsSignalWould (int signalNumber);

// Starts a child with empty standard input and its standard output and error going to the files; its
// process id, or -1. Where a stopped child cannot clean up after itself, stopChild removes for it the
// files that stagedPattern (a path ending in "*") matches.
int startChild (const std::vector<std::string>& arguments, const juce::File& stdoutFile, const juce::File& stderrFile,
                const juce::File& stagedPattern);

struct EndedChild
{
    int processId = -1; // -1: no child is left
    int exitCode = -1;
    juce::String abnormalEnd; // empty unless it did not exit by itself, e.g. "ended by signal 9"
};
// Waits until one of the started children ends.
EndedChild waitForAnyChild();

} // namespace aurvel::cli::platform
