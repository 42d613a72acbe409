#pragma once

// A result written beside its target under a dot name (hidden from a folder listing while it grows)
// and renamed over the target only when complete. The name is removed if the command fails, and
// also when it is stopped by SIGINT, SIGTERM or SIGHUP.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

class StagedFile
{
public:
    explicit StagedFile (const juce::File& target);
    ~StagedFile();

    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTarget() const noexcept { return target; }

    // Writes the whole result into the staged file, every write and the close checked; throws CliError on failure.
    void writeWhole (const void* data, size_t numBytes);

    // Flushes the written file to the disk and renames it over the target; throws CliError on failure.
    void commit();

private:
    juce::File target, temporary;
    int slot = -1;
    bool committed = false;
};

// How the name of a file staged for target begins; the rest is random.
juce::String stagedNameStart (const juce::File& target);

// SIGINT, SIGTERM and SIGHUP remove the staged files and end the process as the signal would; a write
// past the file-size limit or into a closed pipe fails with an error instead of ending it. Called once, by main.
void installSignalCleanup();

// A child process the signals above are passed on to, so that a batch that is stopped stops its songs too.
void watchChild (int processId);
void forgetChild (int processId);

} // namespace aurvel::cli
