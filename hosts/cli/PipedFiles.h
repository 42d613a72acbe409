#pragma once

// IN and OUT given as "-" (standard input and output) or as a FIFO: audio that arrives through a pipe is
// copied to a hidden temporary file first, since WAV, AIFF and FLAC readers seek, and a result for a pipe
// is written whole to one before it is sent, since a WAV header is completed last.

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

// A temporary WAV file to write a result to before sendToStandardOutput sends it.
juce::File makeStandardOutputFile();

// From here on, what the command prints goes to stderr; the returned descriptor is the real stdout.
int takeStandardOutputForAudio();

// Copies the finished file to the descriptor and deletes it; throws CliError when the reader goes away.
void sendToStandardOutput (const juce::File& file, int descriptor);

} // namespace aurvel::cli
