/*
 * Lets a command read its input the same way from a file, a FIFO or standard input. The InputFile
 * constructor settles which of these the argument names; takePipe then reads the first bytes of a
 * pipe and either leaves the rest to be streamed or copies everything into a temporary file. open
 * later builds a reader on whichever was chosen. The bytes used for judging cannot be put back
 * into a pipe, so they are kept in head and replayed ahead of the rest on both routes.
 */
#include "PipedFiles.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "FlacInput.h"
#include "Platform.h"
#include "SystemErrors.h"
#include "WavInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace aurvel::cli
{
namespace
{
juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// Repeats partial writes until all bytes are out; on false, errno holds the reason.
bool writeAll (int descriptor, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const long written = platform::writeSome (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so one is supplied for the caller's message.
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Reads until numBytes are read or the descriptor ends; the count read, or -1 with errno set.
long readFully (int from, char* bytes, size_t numBytes)
{
    size_t done = 0;
    while (done < numBytes)
    {
        const long got = platform::readSome (from, bytes + done, numBytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // A count below numBytes therefore means the end was reached, which callers rely on.
        if (got == 0)
            break;
        done += (size_t) got;
    }
    return (long) done;
}

// The bytes already taken, then everything the descriptor delivers until its end, into the file.
void copyToEnd (const std::vector<char>& taken, int from, const juce::File& to, const std::string& what)
{
    const int out = platform::createOrTruncate (to);
    if (out < 0)
        throw CliError ("could not keep " + what + " in the temporary folder: " + describeOpenFailure (errno));
    // The failure's own errno, before closing the file can change it.
    const auto fail = [out] (const std::string& why, std::string (*describe) (int))
    {
        const std::string reason = describe (errno);
        platform::closeFile (out);
        return CliError (why + reason);
    };
    const auto readFailure = [] (int error) { return std::string (std::strerror (error)); };
    const std::string keeping = "could not keep " + what + " in the temporary folder: ";
    if (!writeAll (out, taken.data(), taken.size()))
        throw fail (keeping, describeWriteFailure);
    std::vector<char> piece (1 << 16);
    for (;;)
    {
        const long got = readFully (from, piece.data(), piece.size());
        if (got < 0)
            throw fail (what + " could not be read: ", readFailure);
        if (got == 0)
            break;
        if (!writeAll (out, piece.data(), (size_t) got))
            throw fail (keeping, describeWriteFailure);
    }
    // Closing can still report a failed write, so its result counts. fail is not used here, as it
    // would close the descriptor a second time.
    if (!platform::closeFile (out))
        throw CliError (keeping + describeWriteFailure (errno));
}

// A pipe read forward only: first the bytes already taken from it, then what it delivers until its end.
class PipeInputStream final : public juce::InputStream
{
public:
    // The descriptor is borrowed: InputFile closes a FIFO in its destructor, so a reader made by
    // open must not be read after its InputFile is gone.
    PipeInputStream (int pipe, std::vector<char> alreadyTaken) : descriptor (pipe), taken (std::move (alreadyTaken)) {}

    juce::int64 getTotalLength() override { return -1; }
    // The end shows only once a read has come back short; after a read that exactly takes the last
    // byte this is still false.
    bool isExhausted() override { return ended && served == taken.size(); }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int numBytes) override
    {
        auto* bytes = static_cast<char*> (destination);
        int done = 0;
        if (served < taken.size())
        {
            done = (int) std::min<size_t> ((size_t) std::max (0, numBytes), taken.size() - served);
            std::memcpy (bytes, taken.data() + served, (size_t) done);
            served += (size_t) done;
        }
        if (done < numBytes && !ended)
        {
            // A read error ends the audio where it stopped, as a cut-off file does.
            const long got = readFully (descriptor, bytes + done, (size_t) (numBytes - done));
            // Asking for 100 bytes and getting 40, or an error, marks the end, and the descriptor
            // is not read again.
            ended = got < numBytes - done;
            done += (int) std::max (0L, got);
        }
        position += done;
        return done;
    }

    // Forward only, by reading past what is skipped.
    bool setPosition (juce::int64 target) override
    {
        // Going from 64 to 10000 takes reads of 4096, 4096 and 1744 bytes. A target behind the
        // position skips the loop and returns false.
        char skipped[1 << 12];
        while (position < target)
            if (read (skipped, (int) std::min<juce::int64> (sizeof (skipped), target - position)) <= 0)
                return false;
        return position == target;
    }

private:
    int descriptor;
    std::vector<char> taken;
    size_t served = 0;
    juce::int64 position = 0;
    bool ended = false;
};
} // namespace

InputFile::InputFile (const std::string& argument, InputReading reading)
{
    if (argument == "-")
    {
        // Must be asked first: a descriptor closed at the start now reads the null device and
        // would only look like empty input.
        if (platform::wasClosedAtStart (0))
            throw CliError ("IN is \"-\", standard input, but standard input is closed");
        if (platform::isTerminal (0))
            throw usageError ("IN is \"-\", standard input, but that is a terminal; pipe the audio in");
        platform::readStandardInputAsBytes();
        shownName = "\"standard input\"";
        // ownsDescriptor stays false here, so the destructor leaves standard input open.
        takePipe (0, reading, "aurvel-cli-stdin");
        return;
    }

    file = fileFromArgument (argument);
    shownName = quotedPath (file);
    // Anything but a FIFO is not opened yet, so a missing or unreadable file is reported by open.
    if (!platform::isFifo (file))
        return;

    const auto what = shownName.toStdString();
    const int fifo = platform::openFifoOnceWritten (file, fifoWriterTimeoutMs);
    if (fifo == -2)
        throw CliError (what + " is a FIFO that no program wrote into within " +
                        std::to_string (fifoWriterTimeoutMs / 1000) + " s");
    if (fifo < 0)
        throw CliError (what + " cannot be read: " + describeOpenFailure (errno));
    // The destructor does not run when a constructor throws, so the FIFO is closed here.
    try
    {
        takePipe (fifo, reading, "aurvel-cli-fifo");
    }
    catch (...)
    {
        platform::closeFile (fifo);
        throw;
    }
    // takePipe sets descriptor only when the pipe is to be streamed; otherwise the FIFO has been
    // copied to its end and is no longer needed.
    if (descriptor == fifo)
        ownsDescriptor = true;
    else
        platform::closeFile (fifo);
}

InputFile::~InputFile()
{
    if (ownsDescriptor)
        platform::closeFile (descriptor);
}

void InputFile::takePipe (int pipe, InputReading reading, const char* copyName)
{
    // Only the first bytes are read before the input is judged, so a pipe of anything else is refused at once.
    char first[64] = {};
    // Waits for 64 bytes or the end of the pipe. Shorter input is judged with zeros behind it, but
    // head receives only the bytes that came.
    const long got = readFully (pipe, first, sizeof (first));
    const auto what = shownName.toStdString();
    if (got < 0)
        throw CliError (what + " could not be read: " + std::strerror (errno));
    if (got == 0)
        throw CliError (what + " is empty: no audio came through it");
    head.assign (first, first + got);

    const auto container = identifyContainer (first);
    if (container == Container::unknown)
        throw CliError (what + " " + describeUnreadable (first));
    if ((container == Container::wav || container == Container::flac) && reading == InputReading::once)
    {
        descriptor = pipe;
        pipedContainer = container;
        return;
    }

    // The AIFF reader seeks, the Ogg Vorbis reader looks a chain over and trims its streams by seeking, and a
    // command that reads its input again needs it again: the audio is kept in a hidden temporary file, removed
    // however the command ends.
    spool = std::make_unique<StagedFile> (temporaryFolder().getChildFile (copyName));
    copyToEnd (head, pipe, spool->getFile(), what);
    // From here the copy is opened like any regular file; shownName still names the pipe.
    file = spool->getFile();
}

std::unique_ptr<AudioInput> InputFile::open() const
{
    if (descriptor >= 0)
    {
        if (opened)
            throw CliError (shownName.toStdString() + " has been read already and cannot be read again");
        // Set before the reader is built, so a failed attempt also uses up the pipe.
        opened = true;
        auto stream = std::make_unique<PipeInputStream> (descriptor, head);
        const auto name = shownName.toStdString();
        std::unique_ptr<AudioInput> input;
        if (pipedContainer == Container::wav)
            input = openWavStream (std::move (stream), name);
        else
            input = openFlacStream (std::move (stream), name);
        if (input->getLengthInSamples() <= 0)
            throw CliError (name + " holds no audio");
        return input;
    }
    try
    {
        return openAudioInput (file);
    }
    catch (const CliError& error)
    {
        // Without a copy the message already names the user's own file.
        if (spool == nullptr)
            throw;
        // The copy's path means nothing to the user, so the pipe's name replaces it; the exit code
        // is carried over.
        const auto message = juce::String (error.what()).replace (quotedPath (file), shownName);
        throw CliError (message.toStdString(), error.getExitCode());
    }
}

int takeStandardOutputForAudio()
{
    // A standard output closed at the start now leads to the null device, where the audio would
    // vanish without an error.
    if (platform::wasClosedAtStart (1))
        throw CliError ("OUT is \"-\", standard output, but standard output is closed");
    const int audio = platform::takeStandardOutput();
    if (audio < 0)
        throw CliError ("standard output cannot be used: " + describeOpenFailure (errno));
    return audio;
}

} // namespace aurvel::cli
