// A result is complete or absent: a disk that fills (a file-size limit stands in for it) or a signal
// during the write leaves the earlier OUT as it was and no temporary file.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;

// Every entry of the folder, hidden ones included.
std::vector<std::string> entriesOf (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (path (folder)))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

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

    const std::string program = AURVEL_CLI_PATH;
    std::vector<std::string> arguments{program, "render", path (in), path (out), "--bits", "32f"};
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ (posix_spawn (&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    // The signal goes once the hidden temporary file exists and holds some audio.
    bool seen = false;
    for (int wait = 0; wait < 20000 && !seen; ++wait)
    {
        for (const auto& name : entriesOf (scratch.get()))
            if (name.front() == '.' && scratch.file (name).getSize() > 100000)
                seen = true;
        if (!seen)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_TRUE (seen) << "no hidden temporary file appeared beside OUT";
    kill (child, signalNumber);

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "the render ended before the signal; make the input longer";
    EXPECT_EQ (WTERMSIG (status), signalNumber);
    EXPECT_EQ (out.loadFileAsString(), "an earlier result");
    EXPECT_EQ (entriesOf (scratch.get()), before);
}

INSTANTIATE_TEST_SUITE_P (Signals, Interrupted, ::testing::Values (SIGINT, SIGTERM, SIGHUP),
                          [] (const auto& info) {
                              return std::string (info.param == SIGINT    ? "int"
                                                  : info.param == SIGTERM ? "term"
                                                                          : "hup");
                          });

} // namespace
} // namespace aurvel::cli::test
