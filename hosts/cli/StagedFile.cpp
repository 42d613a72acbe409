/*
 * Writes each output to a temporary file beside its target and renames it over the target once it
 * is complete. A StagedFile is written, flushed and put in place in that order, and its destructor
 * removes whatever was not committed. Fixed tables of paths, child processes and batch files are
 * shared with the signal handler, which cleans up from them without allocating. StopSignalsWait
 * holds a stopping signal back while renames are under way.
 */
#include "StagedFile.h"

#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"
#include "SystemErrors.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace aurvel::cli
{
namespace
{
// Room for every file a batch stages at once; the paths are read by the signal handler, which may not allocate.
constexpr int maxStaged = 64;
// Includes the closing null, so a path may have 4095 bytes.
constexpr size_t maxPathBytes = 4096;
char stagedPaths[maxStaged][maxPathBytes];
std::atomic<bool> slotUsed[maxStaged];
// As many as a batch runs at once (--jobs takes up to 256).
constexpr int maxChildren = 256;
// 0 marks a free entry; any other value is the number of a running child.
std::atomic<int> children[maxChildren];

char batchFolder[maxPathBytes];
// -1 means that no folder is watched and batchFolder is not to be read. Otherwise it is the number
// of jobs whose files the handler removes.
std::atomic<int> batchFiles{-1};

// A stopping signal that came while files were being renamed into place, handled once they all are.
std::atomic<int> waiting{0};
// 0 while no signal has come.
std::atomic<int> signalWhileWaiting{0};

// A folder entry holds 255 bytes; the staged name adds "." before the target's name and at most this after it.
constexpr int longestEntryBytes = 255;
constexpr int longestSuffixBytes = 6 + 10 + 1 + 8 + 1 + 16 + 1 + 8; // ".part-" pid "-" boot "-" start "-" random

// Returns -1 for a path that is too long or when every slot is taken. Staging still goes on then,
// but the handler does not know the file.
int claimSlot (const juce::File& file)
{
    const auto path = nativeBytesFromName (file.getFullPathName());
    if (path.size() >= maxPathBytes)
        return -1;
    for (int i = 0; i < maxStaged; ++i)
    {
        bool expected = false;
        if (slotUsed[i].load() || !slotUsed[i].compare_exchange_strong (expected, true))
            continue;
        std::strcpy (stagedPaths[i], path.c_str());
        std::atomic_signal_fence (std::memory_order_seq_cst);
        return i;
    }
    return -1;
}

void releaseSlot (int slot)
{
    if (slot >= 0)
        slotUsed[slot].store (false);
}

// Writes "folder/N.ext" into buffer without allocating; false when it does not fit.
bool batchFileName (char* buffer, size_t size, int number, const char* extension)
{
    const size_t folderLength = std::strlen (batchFolder);
    char digits[16];
    // The digits come out last one first, 205 as 5, 0, 2, and are copied back in reverse. The
    // number must not be negative.
    int count = 0;
    do
    {
        digits[count++] = (char) ('0' + number % 10);
        number /= 10;
    } while (number > 0);
    // The two single bytes are the slash and the closing null: a folder of 6 bytes, number 12 and
    // ".out" need 6 + 1 + 2 + 4 + 1 = 14.
    if (folderLength + 1 + (size_t) count + std::strlen (extension) + 1 > size)
        return false;
    std::memcpy (buffer, batchFolder, folderLength);
    size_t at = folderLength;
    buffer[at++] = '/';
    while (count > 0)
        buffer[at++] = digits[--count];
    std::strcpy (buffer + at, extension);
    return true;
}

void removeBatchFolderInHandler()
{
    const int count = batchFiles.load();
    if (count < 0)
        return;
    // The longest folder, 4095 bytes, plus a slash, 10 digits, the extension and the null comes to
    // 4111, so every name fits.
    char name[maxPathBytes + 32];
    for (int i = 0; i < count; ++i)
        for (const char* extension : {".out", ".err"})
            if (batchFileName (name, sizeof (name), i, extension))
                platform::removeFileInHandler (name);
    platform::removeEmptyFolderInHandler (batchFolder);
}

extern "C" void removeStagedAndStop (int signalNumber)
{
    // A fault signal is not held back, since the code that raised it cannot carry on to the end of
    // the wait.
    if (waiting.load() > 0 && !platform::isFaultSignal (signalNumber))
    {
        // Only the first signal is kept; later ones find a value other than 0 and are dropped.
        int expected = 0;
        signalWhileWaiting.compare_exchange_strong (expected, signalNumber);
        return;
    }
    for (auto& child : children)
        if (const int processId = child.load(); processId > 0)
            platform::stopChild (processId, signalNumber);
    for (int i = 0; i < maxStaged; ++i)
        if (slotUsed[i].load())
            platform::removeFileInHandler (stagedPaths[i]);
    removeBatchFolderInHandler();
    platform::endAsSignalWould (signalNumber);
}

// Always 16 hex digits, and the same for the same name in every run, so a later run can find the
// leftovers of an earlier one.
juce::String hashOfName (const juce::String& name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char ch : nativeBytesFromName (name))
        hash = (hash ^ (std::uint8_t) ch) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

bool isHex (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdef");
}
} // namespace

juce::String stagedNameStart (const juce::File& target)
{
    const auto name = target.getFileName();
    // The suffix takes up to 51 bytes, so names of up to 255 - 1 - 51 = 203 bytes are kept and
    // longer ones are replaced by their hash.
    const bool fits = 1 + nativeBytesFromName (name).size() + longestSuffixBytes <= (size_t) longestEntryBytes;
    return "." + (fits ? name : hashOfName (name)) + ".part-";
}

juce::String makeStagedName (const juce::File& target)
{
    // The start token holds a dash of its own, which makes four fields after ".part-". The random
    // field keeps two files staged for one target by the same process apart.
    return stagedNameStart (target) + juce::String (platform::processId()) + "-" +
           juce::String (platform::processStartToken()) + "-" +
           juce::String::toHexString ((int) juce::Random().nextInt()).paddedLeft ('0', 8);
}

void removeLeftoversOfEndedRuns (const juce::File& target)
{
    const auto start = stagedNameStart (target);
    const auto folder = target.getParentDirectory();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, start + "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        // The rest reads "PID-BOOT-START-RANDOM"; anything else is not ours to remove.
        const auto name = entry.getFile().getFileName();
        // A target name with * or ? in it widens the search pattern, so the exact start is checked
        // again.
        if (!name.startsWith (start))
            continue;
        const auto fields = juce::StringArray::fromTokens (name.substring (start.length()), "-", "");
        if (fields.size() != 4 || !fields[0].containsOnly ("0123456789") || fields[0].isEmpty() ||
            fields[0].length() > 10 || !isHex (fields[1]) || !isHex (fields[2]) || !isHex (fields[3]))
            continue;
        const int processId = fields[0].getIntValue();
        // An entry with this process's own number may still be in use here.
        if (processId == platform::processId())
            continue;
        // The boot and start fields go along because the system can give an old process number to
        // a new process.
        if (platform::provenGone (processId, (fields[1] + "-" + fields[2]).toStdString()))
            platform::removeFile (entry.getFile());
    }
}

StagedFile::StagedFile (const juce::File& file) : target (file)
{
    // The slot is claimed before writeWhole creates the file, so the handler knows the path by the
    // time there is something to remove.
    removeLeftoversOfEndedRuns (target);
    temporary = target.getSiblingFile (makeStagedName (target));
    slot = claimSlot (temporary);
}

StagedFile::~StagedFile()
{
    // Removed before the slot is released, so a signal in between still finds the path.
    if (!committed)
        platform::removeFile (temporary);
    releaseSlot (slot);
}

void StagedFile::writeWhole (const void* data, size_t numBytes)
{
    const int descriptor = platform::createNewFile (temporary);
    if (descriptor < 0)
        throw CliError (quotedPath (target) + " cannot be written: " + describeOpenFailure (errno));
    const auto* bytes = static_cast<const char*> (data);
    // A write may take only part of the data: if 4096 of 10000 bytes go through, the next round
    // starts at 4096 with 5904 left. An interrupted write is tried again.
    for (size_t done = 0; done < numBytes;)
    {
        const long count = platform::writeSome (descriptor, bytes + done, numBytes - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            // The error is kept before closing, which may change errno. A count of 0 sets no
            // errno, so it is reported as a full disk.
            const int error = count < 0 ? errno : ENOSPC;
            platform::closeFile (descriptor);
            throw CliError (quotedPath (target) + " could not be written: " + describeWriteFailure (error));
        }
        done += (size_t) count;
    }
    // Some write errors only show when the file is closed.
    if (!platform::closeFile (descriptor))
        throw CliError (quotedPath (target) + " could not be written to the end: " + describeWriteFailure (errno));
}

void StagedFile::flushToDisk() const
{
    // The data is on the disk before the name points at it, so a crash cannot leave a short file named as the result.
    if (!platform::flushToDisk (temporary))
        throw CliError (quotedPath (target) + " could not be written to the disk");
}

void StagedFile::putInPlace()
{
    if (const auto why = platform::replaceFile (temporary, target); !why.empty())
        throw CliError (quotedPath (target) + " could not be replaced: " + why);
    // Set only after the rename has succeeded; after a failure the destructor still removes the
    // temporary file.
    committed = true;
}

void StagedFile::commit()
{
    flushToDisk();
    putInPlace();
}

StopSignalsWait::StopSignalsWait()
{
    waiting.fetch_add (1);
}

StopSignalsWait::~StopSignalsWait()
{
    // fetch_sub returns the count before the subtraction, so 1 means that the last of the
    // overlapping waits has ended. The count is then 0, and the handler, called here as a plain
    // function, does not hold the signal back again.
    if (waiting.fetch_sub (1) == 1)
        if (const int signalNumber = signalWhileWaiting.exchange (0); signalNumber != 0)
            removeStagedAndStop (signalNumber);
}

// The number must be above 0, as 0 marks a free entry. With the table full, the child is not
// recorded and gets no signal from the handler.
void watchChild (int processId)
{
    for (auto& child : children)
    {
        int expected = 0;
        if (child.compare_exchange_strong (expected, processId))
            return;
    }
}

// Call this once the child has ended, or a later process with the same number could be sent the
// signal.
void forgetChild (int processId)
{
    for (auto& child : children)
    {
        int expected = processId;
        child.compare_exchange_strong (expected, 0);
    }
}

void watchBatchFolder (const juce::File& folder, int count)
{
    // Switched off while the path is rewritten and on again only after the copy, so the handler
    // never reads half a path.
    batchFiles.store (-1);
    const auto path = nativeBytesFromName (folder.getFullPathName());
    if (path.empty() || path.size() >= maxPathBytes)
        return;
    std::strcpy (batchFolder, path.c_str());
    std::atomic_signal_fence (std::memory_order_seq_cst);
    batchFiles.store (count);
}

void installSignalCleanup()
{
    // A reader that goes away makes the write fail with an error, so the command can clean up and say so.
    platform::catchStopSignals (removeStagedAndStop);
}

} // namespace aurvel::cli
