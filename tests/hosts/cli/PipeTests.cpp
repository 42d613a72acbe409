// Audio through pipes: "-" reads standard input and writes standard output, and a FIFO is read once a
// program writes into it, or refused after a while when none does, instead of waiting for ever.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;

TEST (Pipes, StandardInputAndOutputCarryTheAudio)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    // 1.5 * 48000 = 72000 frames, the length the measure run below has to report as 1.5 seconds.
    writeWav (in, makeTestSignal (2, (int) (1.5 * rate), rate), rate);
    // The same render done from file to file, as the reference for the piped one; both runs need
    // the same --set.
    const auto alone = scratch.file ("alone.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (alone), "--set", "push=150"}).exitCode, 0);

    const auto piped = runCliWithInput ({"render", "-", "-", "--set", "push=150", "--json"}, in);
    ASSERT_EQ (piped.exitCode, 0) << piped.err;
    const auto out = scratch.file ("piped.wav");
    ASSERT_TRUE (out.replaceWithData (piped.out.data(), piped.out.size()));
    // Exactly zero, not merely close: going through pipes must not change a single sample.
    EXPECT_EQ (largestDifference (readAudio (out).samples, readAudio (alone).samples), 0.0f);
    EXPECT_NE (piped.err.find ("\"command\": \"render\""), std::string::npos)
        << "the JSON goes to stderr: " << piped.err;

    const auto measured = runCliWithInput ({"measure", "-", "--json"}, alone);
    ASSERT_EQ (measured.exitCode, 0) << measured.err;
    EXPECT_NEAR ((double) measured.json()["seconds"], 1.5, 1e-6);
    const auto junk = scratch.file ("junk.txt");
    junk.replaceWithText ("not audio");
    const auto refused = runCliWithInput ({"measure", "-"}, junk);
    EXPECT_EQ (refused.exitCode, 1);
    // With no path to name, the message calls the source "standard input".
    EXPECT_NE (refused.err.find ("\"standard input\" is not a WAV"), std::string::npos) << refused.err;

    // Has to come after the three piped runs, the refused one included, so that it covers a
    // failing command too.
    EXPECT_TRUE (temporaryFolderOfTheseTests().findChildFiles (juce::File::findFiles, false, "*aurvel-cli-*").isEmpty())
        << "the copies of the pipes are gone";
}

TEST (Pipes, FifoIsReadOnceWrittenAndRefusedWhenNobodyWrites)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (1.0 * rate), rate), rate);
    const auto fifo = scratch.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (path (fifo).c_str(), 0600), 0);

    // Writing needs a thread of its own, because opening a FIFO for writing blocks until a reader
    // opens it, and the reader is the command started below.
    std::thread writer (
        [&]
        {
            // The delay gives the command time to find the FIFO while nobody has it open for
            // writing.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            juce::MemoryBlock bytes;
            in.loadFileAsData (bytes);
            const int descriptor = ::open (path (fifo).c_str(), O_WRONLY);
            ASSERT_GE (descriptor, 0);
            // A blocking write returns once the reader has taken enough for the rest to fit in the
            // pipe; the close after it gives the reader its end of file.
            EXPECT_EQ (::write (descriptor, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
            ::close (descriptor);
        });
    const auto written = runCli ({"measure", path (fifo), "--json"});
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable ends the whole program.
    writer.join();
    ASSERT_EQ (written.exitCode, 0) << written.err;
    EXPECT_NEAR ((double) written.json()["seconds"], 1.0, 1e-6);

    // As an output the same FIFO is refused with exit code 2, while an input nobody writes gives
    // 1.
    const auto intoFifo = runCli ({"render", path (in), path (fifo)});
    EXPECT_EQ (intoFifo.exitCode, 2);
    EXPECT_NE (intoFifo.err.find ("not a regular file"), std::string::npos) << intoFifo.err;

    // The writer has finished and closed its end, so this run finds the FIFO with no writer and
    // has to give up by itself.
    const auto unwritten = runCli ({"measure", path (fifo)});
    EXPECT_EQ (unwritten.exitCode, 1);
    EXPECT_NE (unwritten.err.find ("no program wrote into"), std::string::npos) << unwritten.err;
}

} // namespace
} // namespace aurvel::cli::test
