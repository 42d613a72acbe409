/*
 * Lets audio arrive by standard input or a FIFO and leave by standard output, while the audio code
 * itself works on files. InputFile copies a pipe whole into a temporary file when it is built;
 * open then reads the copy. For output, takeStandardOutputForAudio must run before any text that
 * has to stay out of the audio, and sendToStandardOutput later copies the finished file to the
 * descriptor it returned.
 */
#include "PipedFiles.h"

#include "AudioFileIO.h"
#include "CliError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aurvel::cli
{
namespace
{
juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// write may take only part of the bytes, as pipes do, so the loop goes on from where it stopped:
// if 4096 of 65536 are taken, 61440 remain. A call interrupted by a signal is repeated.
bool writeAll (int descriptor, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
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
    // A newly created copy is open to its own user only (0600), and O_TRUNC empties one that
    // already exists.
    const int out = ::open (to.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        throw CliError ("could not keep " + what + " in the temporary folder: " + std::strerror (errno));
    std::vector<char> piece (1 << 16);
    for (;;)
    {
        const ssize_t got = ::read (from, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close (out);
            throw CliError (what + " could not be read: " + std::strerror (errno));
        }
        if (got == 0)
            break;
        if (!writeAll (out, piece.data(), (size_t) got))
        {
            ::close (out);
            throw CliError ("could not keep " + what + " in the temporary folder: " + std::strerror (errno));
        }
    }
    // close can be the first call to report a failed write, so its result counts too.
    if (::close (out) != 0)
        throw CliError ("could not keep " + what + " in the temporary folder: " + std::strerror (errno));
}
} // namespace

InputFile::InputFile (const std::string& argument)
{
    if (argument == "-")
    {
        // From a terminal the copy would sit waiting for typed input.
        if (::isatty (0))
            throw usageError ("IN is \"-\", standard input, but that is a terminal; pipe the audio in");
        spool = std::make_unique<StagedFile> (temporaryFolder().getChildFile ("aurvel-cli-stdin"));
        copyToEnd (0, spool->getFile(), "standard input");
        file = spool->getFile();
        shownAs = "standard input";
        return;
    }

    file = fileFromArgument (argument);
    struct stat info
    {
    };
    // A path that is no FIFO, or cannot be examined, is kept as it is; a missing file is then
    // reported by open().
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISFIFO (info.st_mode))
        return;

    // Opening a FIFO waits for a writer without end; opened without waiting, it is watched for a while instead.
    const auto what = "\"" + file.getFullPathName().toStdString() + "\"";
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw CliError (what + " cannot be read: " + std::strerror (errno));
    pollfd watch{descriptor, POLLIN, 0};
    // While no writer has the FIFO open, a read returns 0 and looks like the end of the data, so
    // poll has to wait before the first read.
    const int ready = ::poll (&watch, 1, fifoWriterTimeoutMs);
    if (ready <= 0)
    {
        ::close (descriptor);
        throw CliError (what + " is a FIFO that no program wrote into within " +
                        std::to_string (fifoWriterTimeoutMs / 1000) + " s");
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    spool = std::make_unique<StagedFile> (temporaryFolder().getChildFile ("aurvel-cli-fifo"));
    // The descriptor blocks again by now, so copyToEnd waits through pauses in the writing. If the
    // copy fails, the descriptor is closed before the error goes on.
    try
    {
        copyToEnd (descriptor, spool->getFile(), what);
    }
    catch (...)
    {
        ::close (descriptor);
        throw;
    }
    ::close (descriptor);
    // Must be taken before file is switched to the copy, or messages would lose the path the user
    // gave.
    shownAs = file.getFullPathName();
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
        // Puts the user's name for the input in place of the temporary path and keeps the exit
        // code.
        const auto message = juce::String (error.what()).replace (file.getFullPathName(), shownAs);
        throw CliError (message.toStdString(), error.getExitCode());
    }
}

// The process id in the name keeps two runs at the same time from writing to one file.
juce::File makeStandardOutputFile()
{
    return temporaryFolder().getChildFile (".aurvel-cli-stdout-" + juce::String (::getpid()) + ".wav");
}

int takeStandardOutputForAudio()
{
    // Sends out buffered text while descriptor 1 still leads to the real standard output.
    std::fflush (stdout);
    const int audio = ::dup (1);
    // From here on, text printed to standard output lands on standard error, and only the
    // duplicate still reaches the pipe.
    if (audio < 0 || ::dup2 (2, 1) < 0)
        throw CliError (std::string ("standard output cannot be used: ") + std::strerror (errno));
    return audio;
}

void sendToStandardOutput (const juce::File& file, int descriptor)
{
    const int in = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    bool sent = in >= 0;
    std::vector<char> piece (1 << 16);
    while (sent)
    {
        const ssize_t got = ::read (in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Reading 0 bytes is the normal end of the file; a negative result is a failure.
            sent = got == 0;
            break;
        }
        sent = writeAll (descriptor, piece.data(), (size_t) got);
    }
    if (in >= 0)
        ::close (in);
    // The temporary file is removed whether or not the copy succeeded.
    file.deleteFile();
    if (!sent || ::close (descriptor) != 0)
        throw CliError (std::string ("standard output took less than the whole file: ") + std::strerror (errno));
}

} // namespace aurvel::cli
