#include "PipedFiles.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"
#include "SystemErrors.h"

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

bool writeAll (int descriptor, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const long written = platform::writeSome (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Copies everything the descriptor delivers until its end into the file.
void copyToEnd (int from, const juce::File& to, const std::string& what)
{
    const int out = platform::createOrTruncate (to);
    if (out < 0)
        throw CliError ("could not keep " + what + " in the temporary folder: " + describeOpenFailure (errno));
    std::vector<char> piece (1 << 16);
    for (;;)
    {
        const long got = platform::readSome (from, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            const int error = errno;
            platform::closeFile (out);
            throw CliError (what + " could not be read: " + std::strerror (error));
        }
        if (got == 0)
            break;
        if (!writeAll (out, piece.data(), (size_t) got))
        {
            const int error = errno;
            platform::closeFile (out);
            throw CliError ("could not keep " + what + " in the temporary folder: " + describeWriteFailure (error));
        }
    }
    if (!platform::closeFile (out))
        throw CliError ("could not keep " + what + " in the temporary folder: " + describeWriteFailure (errno));
}
} // namespace

InputFile::InputFile (const std::string& argument)
{
    if (argument == "-")
    {
        if (platform::wasClosedAtStart (0))
            throw CliError ("IN is \"-\", standard input, but standard input is closed");
        if (platform::isTerminal (0))
            throw usageError ("IN is \"-\", standard input, but that is a terminal; pipe the audio in");
        platform::readStandardInputAsBytes();
        spool = std::make_unique<StagedFile> (temporaryFolder().getChildFile ("aurvel-cli-stdin"));
        copyToEnd (0, spool->getFile(), "standard input");
        file = spool->getFile();
        shownAs = "standard input";
        return;
    }

    file = fileFromArgument (argument);
    if (!platform::isFifo (file))
        return;

    const auto what = quotedPath (file);
    const int descriptor = platform::openFifoOnceWritten (file, fifoWriterTimeoutMs);
    if (descriptor == -2)
        throw CliError (what + " is a FIFO that no program wrote into within " +
                        std::to_string (fifoWriterTimeoutMs / 1000) + " s");
    if (descriptor < 0)
        throw CliError (what + " cannot be read: " + describeOpenFailure (errno));
    spool = std::make_unique<StagedFile> (temporaryFolder().getChildFile ("aurvel-cli-fifo"));
    try
    {
        copyToEnd (descriptor, spool->getFile(), what);
    }
    catch (...)
    {
        platform::closeFile (descriptor);
        throw;
    }
    platform::closeFile (descriptor);
    shownAs = juce::String (shownPath (file));
    file = spool->getFile();
}

std::unique_ptr<AudioInput> InputFile::open() const
{
    try
    {
        return openAudioInput (file);
    }
    catch (const CliError& error)
    {
        if (!isPipe())
            throw;
        const auto message = juce::String (error.what()).replace (juce::String (shownPath (file)), shownAs);
        throw CliError (message.toStdString(), error.getExitCode());
    }
}

int takeStandardOutputForAudio()
{
    if (platform::wasClosedAtStart (1))
        throw CliError ("OUT is \"-\", standard output, but standard output is closed");
    const int audio = platform::takeStandardOutput();
    if (audio < 0)
        throw CliError ("standard output cannot be used: " + describeOpenFailure (errno));
    return audio;
}

} // namespace aurvel::cli
