#include "StagedFile.h"

#include "CliError.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace aurvel::cli
{
namespace
{
// Room for every file a batch stages at once; the paths are read by the signal handler, which may not allocate.
constexpr int maxStaged = 64;
constexpr size_t maxPathBytes = 4096;
char stagedPaths[maxStaged][maxPathBytes];
std::atomic<bool> slotUsed[maxStaged];
std::atomic<int> children[maxStaged];

int claimSlot (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if ((size_t) path.getNumBytesAsUTF8() >= maxPathBytes)
        return -1;
    for (int i = 0; i < maxStaged; ++i)
    {
        bool expected = false;
        if (slotUsed[i].load() || !slotUsed[i].compare_exchange_strong (expected, true))
            continue;
        std::strcpy (stagedPaths[i], path.toRawUTF8());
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

extern "C" void removeStagedAndStop (int signalNumber)
{
    for (auto& child : children)
        if (const int processId = child.load(); processId > 0)
            ::kill (processId, signalNumber);
    for (int i = 0; i < maxStaged; ++i)
        if (slotUsed[i].load())
            ::unlink (stagedPaths[i]);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}
} // namespace

StagedFile::StagedFile (const juce::File& file) : target (file)
{
    const auto stem = "." + target.getFileName() + ".part-" + juce::String::toHexString (juce::Random().nextInt64());
    temporary = target.getSiblingFile (stem);
    slot = claimSlot (temporary);
}

StagedFile::~StagedFile()
{
    if (!committed)
        temporary.deleteFile();
    releaseSlot (slot);
}

void StagedFile::commit()
{
    // The data is on the disk before the name points at it, so a crash cannot leave a short file named as the result.
    const int descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY);
    const bool synced = descriptor >= 0 && ::fsync (descriptor) == 0;
    if (descriptor >= 0)
        ::close (descriptor);
    if (!synced)
        throw CliError (quoted (target) + " could not be written to the disk");
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        throw CliError (quoted (target) + " could not be replaced: " + std::strerror (errno));
    committed = true;
}

void watchChild (int processId)
{
    for (auto& child : children)
    {
        int expected = 0;
        if (child.compare_exchange_strong (expected, processId))
            return;
    }
}

void forgetChild (int processId)
{
    for (auto& child : children)
    {
        int expected = processId;
        child.compare_exchange_strong (expected, 0);
    }
}

void installSignalCleanup()
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal (signalNumber, removeStagedAndStop);
    std::signal (SIGXFSZ, SIG_IGN);
    // A reader that goes away makes the write fail with an error, so the command can clean up and say so.
    std::signal (SIGPIPE, SIG_IGN);
}

} // namespace aurvel::cli
