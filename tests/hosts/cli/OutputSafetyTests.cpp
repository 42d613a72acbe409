// A result is complete or absent: a disk that fills (a file-size limit stands in for it) or any signal
// during the write leaves the earlier OUT as it was and no temporary file, beside OUT or in the temporary
// folder; standard output streams without one.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;

struct FullDiskCase
{
    const char* name;
    const char* extension;
    const char* bits;
    double limitFraction;   // of the size the whole file takes
    juce::int64 bytesShort; // taken off the whole size after that
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase>
{
};

TEST_P (FullDisk, LeavesTheEarlierOutputAndNoTemporaryFile)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (3 * rate), rate), rate, 16);
    const auto out = scratch.file (juce::String ("out.") + c.extension);

    const auto whole = runCli ({"render", path (in), path (out), "--bits", c.bits});
    ASSERT_EQ (whole.exitCode, 0) << whole.err;
    const juce::int64 size = out.getSize();
    ASSERT_TRUE (out.replaceWithText ("an earlier result"));
    const auto before = entriesOf (scratch.get());

    const auto limit = (juce::int64) (size * c.limitFraction) - c.bytesShort;
    const auto result = runCliWithFileSizeLimit ({"render", path (in), path (out), "--bits", c.bits}, limit);

    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_NE (result.err.find ("could not be written"), std::string::npos) << result.err;
    EXPECT_EQ (result.err.find ('\n'), result.err.size() - 1) << result.err;
    EXPECT_TRUE (result.out.empty()) << "no report of a render that did not land: " << result.out;
    EXPECT_EQ (out.loadFileAsString(), "an earlier result");
    EXPECT_EQ (entriesOf (scratch.get()), before);
}

const FullDiskCase fullDiskCases[] = {
    {"wavHalfway", "wav", "32f", 0.5, 0},
    {"wavInTheLastKilobytes", "wav", "24", 1.0, 1024},
    {"wavOnlyTheHeaderFits", "wav", "16", 0.0, -512},
    {"flacInTheLastKilobytes", "flac", "24", 1.0, 1024},
};

INSTANTIATE_TEST_SUITE_P (Cases, FullDisk, ::testing::ValuesIn (fullDiskCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Starts the built aurvel-cli with standard output to the file (or /dev/null) and stderr to /dev/null.
pid_t startCli (std::vector<std::string> arguments, const std::string& standardOutput = "/dev/null")
{
    arguments.insert (arguments.begin(), AURVEL_CLI_PATH);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // A signal that dumps core would otherwise leave a core file wherever the test runs.
    rlimit noCore{0, 0};
    setrlimit (RLIMIT_CORE, &noCore);
    pid_t child = 0;
    const int failed = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? child : -1;
}

// Waits until the predicate holds, for up to twenty seconds.
template <typename Predicate> bool waitFor (Predicate holds)
{
    for (int wait = 0; wait < 20000; ++wait)
    {
        if (holds())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

std::string signalName (int signalNumber)
{
    std::string name = sigabbrev_np (signalNumber) != nullptr ? sigabbrev_np (signalNumber)
                                                              : "RT" + std::to_string (signalNumber - SIGRTMIN);
    return name == "RTMIN" ? "RT0" : name;
}

// Every signal whose default ends the program, including real-time ones.
const int stoppingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGPROF, SIGIO,   SIGVTALRM, SIGPWR,  SIGSYS,  SIGXCPU};

std::vector<int> stoppingSignalsAndRealTime()
{
    std::vector<int> all (std::begin (stoppingSignals), std::end (stoppingSignals));
    all.push_back (SIGRTMIN + 2);
    all.push_back (SIGRTMAX);
    return all;
}

class Interrupted : public ::testing::TestWithParam<int>
{
};

// Stopped while it writes, the render leaves the earlier OUT and removes its temporary file, which is hidden
// from a folder listing while it grows.
TEST_P (Interrupted, RemovesTheTemporaryFile)
{
    const int signalNumber = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (30 * rate), rate), rate, 16);
    const auto out = scratch.file ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("an earlier result"));
    const auto before = entriesOf (scratch.get());

    const pid_t child = startCli ({"render", path (in), path (out), "--bits", "32f"});
    ASSERT_GT (child, 0);

    // The signal goes once the hidden temporary file exists and holds some audio.
    const bool seen = waitFor (
        [&]
        {
            for (const auto& name : entriesOf (scratch.get()))
                if (name.front() == '.' && scratch.file (name).getSize() > 100000)
                    return true;
            return false;
        });
    EXPECT_TRUE (seen) << "no hidden temporary file appeared beside OUT";
    kill (child, signalNumber);

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "the render ended before the signal; make the input longer";
    EXPECT_EQ (WTERMSIG (status), signalNumber);
    EXPECT_EQ (out.loadFileAsString(), "an earlier result");
    EXPECT_EQ (entriesOf (scratch.get()), before);
}

INSTANTIATE_TEST_SUITE_P (Signals, Interrupted, ::testing::ValuesIn (stoppingSignalsAndRealTime()),
                          [] (const auto& info) { return signalName (info.param); });

// A closed pipe and a file-size limit make writes fail with an error the command reports; sent as signals,
// they change nothing, and the render finishes.
TEST (Interrupted, ByBrokenPipeOrFileSizeSignalsTheRenderFinishes)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (20 * rate), rate), rate, 16);
    for (const int signalNumber : {SIGPIPE, SIGXFSZ})
    {
        const auto out = scratch.file ("out.wav");
        out.deleteFile();
        const pid_t child = startCli ({"render", path (in), path (out), "--bits", "32f"});
        ASSERT_GT (child, 0);
        EXPECT_TRUE (waitFor (
            [&]
            {
                for (const auto& name : entriesOf (scratch.get()))
                    if (name.front() == '.')
                        return true;
                return false;
            }));
        kill (child, signalNumber);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << signalName (signalNumber);
        EXPECT_EQ (entriesOf (scratch.get()), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

// A batch stopped by a signal passes it on to its songs and removes its folder in the temporary folder.
class BatchInterrupted : public ::testing::TestWithParam<int>
{
};

TEST_P (BatchInterrupted, LeavesNoFolderOrTemporaryFile)
{
    const int signalNumber = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (30 * rate), rate), rate, 16);
    const auto outDir = scratch.file ("rendered");
    ASSERT_TRUE (outDir.createDirectory().wasOk());
    const auto temporary = temporaryFolderOfTheseTests();
    const auto temporaryBefore = entriesOf (temporary);

    const pid_t batch = startCli ({"render", path (in), "--out-dir", path (outDir), "--bits", "32f"});
    ASSERT_GT (batch, 0);
    const bool songStaging = waitFor (
        [&]
        {
            for (const auto& name : entriesOf (outDir))
                if (name.front() == '.' && outDir.getChildFile (name).getSize() > 100000)
                    return true;
            return false;
        });
    EXPECT_TRUE (songStaging);
    EXPECT_EQ (entriesOf (temporary).size(), temporaryBefore.size() + 1) << "the batch keeps a folder there";
    kill (batch, signalNumber);

    int status = 0;
    ASSERT_EQ (waitpid (batch, &status, 0), batch);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber);
    // The song's own process cleans up as it ends, which may be a moment after the batch.
    EXPECT_TRUE (waitFor ([&] { return entriesOf (outDir).empty(); })) << "the song's temporary file is gone";
    EXPECT_EQ (entriesOf (temporary), temporaryBefore) << "the batch's folder is gone";
}

INSTANTIATE_TEST_SUITE_P (Signals, BatchInterrupted, ::testing::Values (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM),
                          [] (const auto& info) { return signalName (info.param); });

// A WAV for standard output streams as it is rendered: nothing is kept in the temporary folder, a file as
// standard output gets the sizes patched (the same bytes as OUT), and a pipe gets them as unknown.
TEST (StandardOutput, StreamsTheWavWithoutATemporaryFile)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (2 * rate), rate), rate, 16);
    const auto asFile = scratch.file ("file.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (asFile)}).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE (asFile.loadFileAsData (expected));

    const auto toFile = runCli ({"render", path (in), "-"});
    ASSERT_EQ (toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ (toFile.out, std::string (static_cast<const char*> (expected.getData()), expected.getSize()));

    const auto piped = scratch.file ("piped.wav");
    const std::string command = "'" + std::string (AURVEL_CLI_PATH) + "' render '" + path (in) +
                                "' - 2>/dev/null | cat > '" + path (piped) + "'";
    ASSERT_EQ (std::system (command.c_str()), 0);
    juce::MemoryBlock streamed;
    ASSERT_TRUE (piped.loadFileAsData (streamed));
    ASSERT_EQ (streamed.getSize(), expected.getSize());
    const auto* bytes = static_cast<const unsigned char*> (streamed.getData());
    const auto sizeAt = [bytes] (size_t at)
    {
        return (juce::uint32) bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               ((juce::uint32) bytes[at + 3] << 24);
    };
    EXPECT_EQ (sizeAt (4), 0xffffffffu) << "the RIFF size is unknown";
    size_t data = 12;
    while (data + 8 < streamed.getSize() && std::memcmp (bytes + data, "data", 4) != 0)
        data += 8 + sizeAt (data + 4);
    ASSERT_LT (data + 8, streamed.getSize());
    EXPECT_EQ (sizeAt (data + 4), 0xffffffffu) << "the data size is unknown";
    EXPECT_EQ (std::memcmp (bytes + data + 8, static_cast<const char*> (expected.getData()) + data + 8,
                            streamed.getSize() - data - 8),
               0)
        << "the samples are those of OUT";

    // Killed while it streams, it leaves nothing in the temporary folder.
    const auto before = entriesOf (temporaryFolderOfTheseTests());
    const auto longIn = scratch.file ("long.wav");
    writeWav (longIn, makeTestSignal (2, (int) (30 * rate), rate), rate, 16);
    const auto killedOut = scratch.file ("killed.wav");
    const pid_t child = startCli ({"render", path (longIn), "-", "--bits", "32f"}, path (killedOut));
    ASSERT_GT (child, 0);
    EXPECT_TRUE (waitFor ([&] { return killedOut.getSize() > 100000; }));
    kill (child, SIGTERM);
    ASSERT_EQ (waitpid (child, nullptr, 0), child);
    EXPECT_EQ (entriesOf (temporaryFolderOfTheseTests()), before);
}

} // namespace
} // namespace aurvel::cli::test
