#pragma once

// A result written beside its target under a dot name (hidden from a folder listing while it grows)
// and renamed over the target only when complete. The name is removed if the command fails, and also
// when the program is stopped by any signal that would end it. The name carries the writer's process
// id and start token, so a later run writing the same target can remove what a killed run left.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

class StagedFile
{
public:
    // Removes the staged files of earlier runs for this target that are proven gone.
    explicit StagedFile (const juce::File& target);
    ~StagedFile();

    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTarget() const noexcept { return target; }

    // Creates the staged file holding these bytes, every write and the close checked; throws CliError.
    void writeWhole (const void* data, size_t numBytes);

    // Puts the written file's data on the disk; throws CliError on failure.
    void flushToDisk() const;
    // Renames the staged file over the target (flushToDisk first); throws CliError on failure.
    void putInPlace();
    void commit();

    // After putInPlace, the name no longer needs removing.
    bool isInPlace() const noexcept { return committed; }

private:
    juce::File target, temporary;
    int slot = -1;
    bool committed = false;
};

// The start of the name of every file staged for target: "." and the target's name (a hash of it when
// the whole would not fit in a folder entry), then ".part-"; the rest is the writer's id, start token and
// a random number.
juce::String stagedNameStart (const juce::File& target);

// The name StagedFile gives a file staged for target by this process.
juce::String makeStagedName (const juce::File& target);

// Removes the files staged for target by runs that are proven gone; never one of a running process.
void removeLeftoversOfEndedRuns (const juce::File& target);

// Signals that would end the program remove the staged files and the batch folder and then end it as the
// signal would; a write past the file-size limit or into a closed pipe fails with an error instead of
// ending it. Called once, by main.
void installSignalCleanup();

// While one exists, a stopping signal waits until it is gone, so a set of files is renamed whole or not at all.
class StopSignalsWait
{
public:
    StopSignalsWait();
    ~StopSignalsWait();
    StopSignalsWait (const StopSignalsWait&) = delete;
    StopSignalsWait& operator= (const StopSignalsWait&) = delete;
};

// A child process the signals above are passed on to, so that a batch that is stopped stops its songs too.
void watchChild (int processId);
void forgetChild (int processId);

// A batch's folder in the temporary folder, holding the files named "0.out", "0.err" up to count - 1:
// a stopping signal removes them and the folder. Cleared by passing an empty file.
void watchBatchFolder (const juce::File& folder, int count);

} // namespace aurvel::cli
