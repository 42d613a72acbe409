#pragma once

// IN and OUT given as "-" (standard input and output) or as a FIFO. What arrives through a pipe is looked at
// first and refused at once when its first bytes are not audio; WAV and FLAC are then read as they arrive,
// while AIFF and Ogg Vorbis (whose readers seek), and any input a command reads more than once, are copied to
// a hidden temporary file first. A result for standard output streams straight to it (see AudioOutput).

#include "AudioInput.h"
#include "StagedFile.h"

#include <memory>
#include <string>
#include <vector>

namespace aurvel::cli
{

// How long a FIFO may wait for a program to write into it.
constexpr int fifoWriterTimeoutMs = 10000;

// How often a command reads its input: once from start to end, or more than once (so a pipe's audio is kept).
enum class InputReading
{
    once,
    again
};

class InputFile
{
public:
    // Throws CliError for standard input on a terminal, for a FIFO nobody writes into in time, and for a
    // pipe whose first bytes are not audio.
    InputFile (const std::string& argument, InputReading reading);
    ~InputFile();

    InputFile (const InputFile&) = delete;
    InputFile& operator= (const InputFile&) = delete;

    bool isPipe() const noexcept { return descriptor >= 0 || spool != nullptr; }

    // How messages name the input: the path in double quotes, or "standard input" in them.
    const juce::String& getShownName() const noexcept { return shownName; }

    // openAudioInput on the file, with a refusal naming the pipe rather than its copy. A pipe read as it
    // arrives opens once.
    std::unique_ptr<AudioInput> open() const;

private:
    // Judges the pipe by its first bytes, then keeps it to be read as it arrives or copies it to a temporary
    // file named after copyName.
    void takePipe (int pipe, InputReading reading, const char* copyName);

    std::unique_ptr<StagedFile> spool;
    juce::File file;
    juce::String shownName;
    int descriptor = -1; // a pipe read as it arrives
    Container pipedContainer = Container::unknown;
    bool ownsDescriptor = false;
    std::vector<char> head; // what was read of that pipe to look at it
    mutable bool opened = false;
};

// True for "-", which names standard output as OUT.
inline bool isStandardStream (const std::string& argument)
{
    return argument == "-";
}

// From here on, what the command prints goes to stderr; the returned descriptor is the real stdout.
int takeStandardOutputForAudio();

} // namespace aurvel::cli
