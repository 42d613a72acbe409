#pragma once

// IN and OUT given as "-" (standard input and output) or as a FIFO: audio that arrives through a pipe is
// copied to a hidden temporary file first, since WAV, AIFF and FLAC readers seek; a result for standard
// output streams straight to it (see AudioOutput).

#include "AudioInput.h"
#include "StagedFile.h"

#include <memory>
#include <string>

namespace aurvel::cli
{

// How long a FIFO may wait for a program to write into it.
constexpr int fifoWriterTimeoutMs = 10000;

class InputFile
{
public:
    // Throws CliError for standard input on a terminal and for a FIFO nobody writes into in time.
    explicit InputFile (const std::string& argument);

    // The file to open: the argument's own, or the copy of what came through the pipe.
    const juce::File& get() const noexcept { return file; }
    bool isPipe() const noexcept { return spool != nullptr; }

    // openAudioInput on the file, with a refusal naming the pipe rather than its copy.
    std::unique_ptr<AudioInput> open() const;

private:
    std::unique_ptr<StagedFile> spool;
    juce::File file;
    juce::String shownAs;
};

// True for "-", which names standard output as OUT.
inline bool isStandardStream (const std::string& argument)
{
    return argument == "-";
}

// From here on, what the command prints goes to stderr; the returned descriptor is the real stdout.
int takeStandardOutputForAudio();

} // namespace aurvel::cli
