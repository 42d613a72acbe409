// File names that are bytes rather than text, standard descriptors closed at start, state and preset
// names that are not small regular files, too few descriptors, and standard output that fails.

#include "CliTestSupport.h"
#include "FileNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace aurvel::cli::test
{
namespace
{
// The framework cannot spell the names these tests make, so the folder is removed by its bytes.
class ScratchFolderOfAnyNames : public ScratchFolder
{
public:
    // The body runs before the base class's destructor, so the tree is already gone when that one
    // starts. remove_all gets an error_code because the overload without one throws, and an
    // exception leaving a destructor would end the whole test program.
    ~ScratchFolderOfAnyNames()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path (get()), ignored);
    }
};

// A name exactly as the system holds it, inside the scratch folder.
std::string rawPath (const ScratchFolder& folder, const std::string& name)
{
    // The parts are joined as std::string, so the bytes of the name pass through neither
    // juce::File nor juce::String on their way to a command line or system call.
    return path (folder.get()) + "/" + name;
}

// An empty file counts as absent, so a file that was created but not filled does not pass as a
// result. stat follows a symbolic link and judges its target.
bool existsAsRegularFile (const std::string& rawName)
{
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat info
    {
    };
    return ::stat (rawName.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0;
}

// What a terminal would act on: control characters other than line ends, and bytes that
// are not valid UTF-8 (which a terminal may take as the start of a control sequence).
std::string firstUnprintable (const std::string& text)
{
    // The text is decoded and encoded again; if the bytes come back changed, they were not UTF-8.
    const auto asText = juce::String::fromUTF8 (text.data(), (int) text.size());
    if (asText.toStdString() != text)
        return "bytes that are not UTF-8";
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A carriage return passes only directly before a line feed; alone it would send the
        // cursor back over text already printed. A tab counts as a control character here.
        const bool lineEnd = text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        // Without the cast, a byte such as 0xc3 would be -61 where char is signed, and valid
        // letters outside ASCII would be reported as control characters.
        if ((unsigned char) text[i] < 0x20 && !lineEnd)
            return "control character " + std::to_string ((int) (unsigned char) text[i]);
    }
    // Empty stands for nothing found. Callers compare with "" so that a failing check prints the
    // finding.
    return {};
}

// writeWav takes a juce::File, so the song is written under a plain name in a folder of its own
// and then renamed to the exact bytes. rename cannot cross file systems, so both folders must be
// on the same one. A failed ASSERT leaves just this function; the calling test runs on.
void writeSong (const std::string& rawName)
{
    const ScratchFolder staging;
    const auto song = staging.file ("song.wav");
    writeWav (song, makeTestSignal (2, 48000, 48000.0), 48000.0, 24);
    ASSERT_EQ (std::rename (path (song).c_str(), rawName.c_str()), 0);
}

// song.wav in the folder; its path.
std::string writeSongInto (const ScratchFolder& folder)
{
    const auto song = rawPath (folder, "song.wav");
    writeSong (song);
    return song;
}

// A run with a temporary folder, and a home when given, of its own.
ShellRun runIn (const ScratchFolder& temporary, const juce::File& home = {})
{
    ShellRun run;
    run.temporaryFolder = temporary.get();
    run.home = home;
    return run;
}

struct NameCase
{
    const char* label;
    std::string stem;  // bytes
    std::string shown; // how reports and errors print it
};

// Googletest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<< (std::ostream& out, const NameCase& c)
{
    return out << c.label;
}

// In the expected text a line feed becomes \n and other escaped bytes become \x with two
// lower-case digits. ValidUtf8 must come out unchanged; CarriedBlockCharacter is well-formed too,
// yet must be escaped. When adding a row, mind that \x in a C++ literal takes in all hex digits
// that follow, so a byte before a letter from a to f needs a split literal.
const NameCase nameCases[] = {
    {"Latin1Byte", "lat\xe9", "lat\\xe9"},
    {"BytesFFFE", "out\xff\xfe", "out\\xff\\xfe"},
    {"CutShortSequence", "cut\xc3", "cut\\xc3"},
    {"OverlongSlash", "over\xc0\xaf", "over\\xc0\\xaf"},
    {"EncodedSurrogate", "sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},
    {"ValidUtf8", "ue_\xc3\xbc", "ue_\xc3\xbc"},
    {"EscapeSequence", "esc\x1b[2J", "esc\\x1b[2J"},
    {"NewlineAndBell", "two\nlines\x07", "two\\nlines\\x07"},
    {"CarriedBlockCharacter", "pua\xf4\x8f\xb8\x81", "pua\\xf4\\x8f\\xb8\\x81"},
};

class NamesAsBytes : public ::testing::TestWithParam<NameCase>
{
};

// Two conversions are checked apart: the carried text must turn back into the same bytes, and
// printableName must give the form for reports. For Latin1Byte the first gives the four bytes
// again, the second seven characters.
TEST_P (NamesAsBytes, RoundTripThroughTheCarriedText)
{
    const auto& c = GetParam();
    const auto carried = nameFromNativeBytes (c.stem);
    EXPECT_EQ (nativeBytesFromName (carried), c.stem);
    EXPECT_EQ (printableName (carried).toStdString(), c.shown);
    // The carried text survives what a path goes through on its way to a file.
    const auto file = juce::File ("/tmp").getChildFile (carried + ".wav");
    EXPECT_EQ (nativeBytesFromName (file.getFileNameWithoutExtension()), c.stem);
    // Text is added on both sides of the carried name here, and the bytes in between must still
    // come back unchanged.
    EXPECT_EQ (nativeBytesFromName (file.getSiblingFile ("." + file.getFileName() + ".part").getFileName()),
               "." + c.stem + ".wav.part");
}

TEST_P (NamesAsBytes, EveryFileOfARenderIsReadAndWrittenUnderItsExactName)
{
    const auto& c = GetParam();
    const ScratchFolderOfAnyNames folder;
    const ScratchFolder temporary;
    const auto in = rawPath (folder, c.stem + ".wav");
    const auto out = rawPath (folder, c.stem + "-out.wav");
    const auto state = rawPath (folder, c.stem + ".state");
    const auto plot = rawPath (folder, c.stem + ".png");
    writeSong (in);

    auto run = runIn (temporary);
    const auto rendered = runCliInShell ({"render", in, out, "--save-state", state, "--plot", plot}, run);
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    for (const auto& written : {out, state, plot})
        EXPECT_TRUE (existsAsRegularFile (written)) << c.label << ": " << printableName (nameFromNativeBytes (written));
    EXPECT_EQ (firstUnprintable (rendered.out), "") << rendered.out;
    // The match can only be the input's name: in the output's name, "-out" stands between the stem
    // and ".wav".
    EXPECT_NE (rendered.out.find (c.shown + ".wav"), std::string::npos) << rendered.out;

    // The state is read back under its name, and JSON names every file the way the report does.
    const auto again = runCliInShell ({"render", out, rawPath (folder, "again.wav"), "--state", state, "--json"}, run);
    ASSERT_EQ (again.exitCode, 0) << again.err;
    const auto json = again.json();
    // The input is now the first run's OUT, hence "-out.wav". The parsed value holds the escape as
    // visible characters, a backslash and what follows it, not the byte itself.
    EXPECT_EQ (json["input"].toString().toStdString(), path (folder.get()) + "/" + c.shown + "-out.wav");

    // Only what the test made is left: no staged file under a misspelt name.
    EXPECT_EQ (folder.listFiles().size(), 5) << folder.listFiles().joinIntoString (", ");
}

TEST_P (NamesAsBytes, ABatchWritesIntoAFolderOfAnyNameUnderTheInputsNames)
{
    const auto& c = GetParam();
    const ScratchFolderOfAnyNames folder;
    const ScratchFolder temporary;
    const auto in = rawPath (folder, c.stem + ".wav");
    const auto outDir = rawPath (folder, c.stem + "-dir");
    writeSong (in);
    // mkdir is called directly because the folder's name has to be made of the exact bytes.
    ASSERT_EQ (::mkdir (outDir.c_str(), 0700), 0);

    auto run = runIn (temporary);
    const auto batch = runCliInShell ({"render", in, rawPath (folder, "plain.wav"), "--out-dir", outDir}, run);
    // plain.wav does not exist: the batch goes on and names it.
    EXPECT_EQ (batch.exitCode, 1) << batch.err;
    EXPECT_TRUE (existsAsRegularFile (outDir + "/" + c.stem + ".wav")) << batch.err;
    EXPECT_EQ (firstUnprintable (batch.err), "") << batch.err;
    EXPECT_EQ (firstUnprintable (batch.out), "") << batch.out;
    // plain.wav cannot satisfy this check: the name looked for is that of the song that did
    // render, so stderr has to name that one too.
    EXPECT_NE (batch.err.find (c.shown + ".wav"), std::string::npos) << batch.err;
}

TEST_P (NamesAsBytes, AMissingFileIsNamedPrintably)
{
    const auto& c = GetParam();
    const ScratchFolder folder, temporary;
    auto run = runIn (temporary);
    const auto missing = runCliInShell ({"measure", rawPath (folder, c.stem + ".wav"), "--json"}, run);
    // In these tests exit code 1 means that a file or stream failed, and 2 that the arguments were
    // refused.
    EXPECT_EQ (missing.exitCode, 1);
    // The slash before the name and the quote after the extension pin the whole name, so a stray
    // character at either end fails the match.
    EXPECT_NE (missing.err.find ("/" + c.shown + ".wav\" does not exist"), std::string::npos) << missing.err;
    EXPECT_EQ (firstUnprintable (missing.err), "") << missing.err;
    EXPECT_EQ (firstUnprintable (missing.out), "") << missing.out;
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Cases, NamesAsBytes, ::testing::ValuesIn (nameCases),
                          [] (const auto& info) { return std::string (info.param.label); });

// The plain tests can share the suite's name with the parameterised ones because those are
// registered under the prefix Cases/.
TEST (NamesAsBytes, AnArgumentThatIsNoNameReachesTheTerminalEscaped)
{
    const ScratchFolder temporary;
    auto run = runIn (temporary);
    // The first list spells out its type because the loop deduces the element type from it; the
    // second, a bare brace list, could not supply one.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"x\x1b]0;title\x07"}, {"save-preset", "Mine", "--preset", "\x1b[31m\xff"}})
    {
        const auto result = runCliInShell (arguments, run);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (firstUnprintable (result.err), "") << result.err;
        // The escape has to be visible: a message that simply left the argument out would pass the
        // check above.
        EXPECT_NE (result.err.find ("\\x1b"), std::string::npos) << result.err;
    }
}

TEST (NamesAsBytes, AUserPresetIsListedWithItsNameEscaped)
{
    const ScratchFolder temporary, home;
    const auto presetFolder = home.file ("Documents").getChildFile ("Kestrow").getChildFile ("Aurvel Presets");
    ASSERT_TRUE (presetFolder.createDirectory());
    auto run = runIn (temporary, home.get());
    ASSERT_EQ (runCliInShell ({"save-preset", "Mine"}, run).exitCode, 0);
    // The command saves "Mine" as MINE.aurvel, and the rename fails if it did not. Just the file's
    // name changes, so the listing below must take the preset's name from there and not from the
    // contents.
    ASSERT_EQ (std::rename ((path (presetFolder) + "/MINE.aurvel").c_str(),
                            (path (presetFolder) + "/MINE\x1b[2J.aurvel").c_str()),
               0);
    const auto listed = runCliInShell ({"presets"}, run);
    EXPECT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_EQ (firstUnprintable (listed.out), "") << listed.out;
    EXPECT_NE (listed.out.find ("MINE\\x1b[2J"), std::string::npos) << listed.out;
}

TEST (NamesAsBytes, APresetNameMustBeText)
{
    const ScratchFolder temporary, home;
    auto run = runIn (temporary, home.get());
    const auto refused = runCliInShell ({"save-preset", "caf\xe9"}, run);
    EXPECT_EQ (refused.exitCode, 2) << refused.err;
    EXPECT_NE (refused.err.find ("\"caf\\xe9\" holds bytes that are not UTF-8"), std::string::npos) << refused.err;
    // The name is refused before the command creates any folder for presets under the home.
    EXPECT_FALSE (home.file ("Documents").exists());
}

// --- State and preset files that are not small regular files ------------------------------------

struct OddFileCase
{
    const char* label;
    // A plain function pointer, so a case can be a lambda without captures. It returns void
    // because the ASSERT macros need that.
    void (*make) (const std::string& rawName);
    const char* said;
    bool listedAsPreset = true; // a folder is no preset the preset list shows
};

std::ostream& operator<< (std::ostream& out, const OddFileCase& c)
{
    return out << c.label;
}

// Reading /dev/zero to its end would go on forever, and a plain open of a FIFO for reading blocks
// until a writer comes. A command that did either would hang here instead of failing.
const OddFileCase oddFileCases[] = {
    {"EndlessDevice", [] (const std::string& name) { ASSERT_EQ (::symlink ("/dev/zero", name.c_str()), 0); },
     "is not a regular file"},
    {"FifoNobodyWrites", [] (const std::string& name) { ASSERT_EQ (::mkfifo (name.c_str(), 0600), 0); },
     "is not a regular file"},
    {"Folder", [] (const std::string& name) { ASSERT_EQ (::mkdir (name.c_str(), 0700), 0); }, "is a folder", false},
    {"FarTooLarge",
     [] (const std::string& name)
     {
         const int descriptor = ::open (name.c_str(), O_WRONLY | O_CREAT, 0600);
         ASSERT_GE (descriptor, 0);
         // 3 << 20 is 3 * 1048576 = 3145728 bytes. Extending the file with ftruncate gives it that
         // size without writing the data.
         ASSERT_EQ (::ftruncate (descriptor, 3 << 20), 0); // 3 MiB of zeros
         ::close (descriptor);
     },
     "is too large"},
};

class OddStateAndPresetFiles : public ::testing::TestWithParam<OddFileCase>
{
};

TEST_P (OddStateAndPresetFiles, AreRefusedWithOneLineAtOnce)
{
    const auto& c = GetParam();
    const ScratchFolder folder, temporary, home;
    const auto song = writeSongInto (folder);

    const auto presetFolder = home.file ("Documents").getChildFile ("Kestrow").getChildFile ("Aurvel Presets");
    ASSERT_TRUE (presetFolder.createDirectory());
    // The same kind of odd file is placed twice, once where --state points and once among the user
    // presets, so both ways of loading settings are tried.
    c.make (path (folder.get()) + "/odd.state");
    c.make (path (presetFolder) + "/Odd.aurvel");

    auto run = runIn (temporary, home.get());
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{"--state", rawPath (folder, "odd.state")}, {"--user-preset", "Odd"}})
    {
        std::vector<std::string> arguments{"render", song, rawPath (folder, "out.wav")};
        arguments.insert (arguments.end(), settings.begin(), settings.end());
        const auto refused = runCliInShell (arguments, run);
        // A folder among the presets is not found by name, so the argument is refused with 2 and
        // "no user preset". The same folder given to --state is found and fails with 1 and "is a
        // folder", as the other kinds do with their own message in both places.
        const bool unlisted = settings[0] == "--user-preset" && !c.listedAsPreset;
        EXPECT_EQ (refused.exitCode, unlisted ? 2 : 1) << settings[0] << ": " << refused.err;
        EXPECT_NE (refused.err.find (unlisted ? "no user preset" : c.said), std::string::npos)
            << settings[0] << ": " << refused.err;
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (refused.err).trim()).size(), 1) << refused.err;
        EXPECT_FALSE (existsAsRegularFile (rawPath (folder, "out.wav")));
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, OddStateAndPresetFiles, ::testing::ValuesIn (oddFileCases),
                          [] (const auto& info) { return std::string (info.param.label); });

// --- Standard descriptors ------------------------------------------------------------------------

struct ClosedDescriptorCase
{
    const char* label;
    const char* input;  // IN: "-" or the song
    const char* output; // OUT: "-" or a file
    // Shell syntax: "<&-" closes standard input and ">&-" closes standard output before the
    // command starts.
    std::string inputRedirection, outputRedirection;
    int exitCode;
    const char* said; // on stderr, when it fails
};

std::ostream& operator<< (std::ostream& out, const ClosedDescriptorCase& c)
{
    return out << c.label;
}

// A newly opened file gets the lowest free descriptor. With 0 or 1 closed, a file of the render
// itself could land there and be taken for standard input or receive the report, so the cases that
// do not use the closed stream matter as well. Where just the output is closed, input comes from
// /dev/null to keep 0 occupied.
const ClosedDescriptorCase closedDescriptorCases[] = {
    {"InputClosedAndRead", "-", "out.wav", "<&-", "", 1, "standard input is closed"},
    {"OutputClosedAndWritten", "song", "-", "< /dev/null", ">&-", 1, "standard output is closed"},
    {"InputClosedAndUnused", "song", "out.wav", "<&-", "", 0, ""},
    {"OutputClosedAndUnused", "song", "out.wav", "< /dev/null", ">&-", 0, ""},
    {"BothClosed", "song", "out.wav", "<&-", ">&-", 0, ""},
};

class ClosedAtStart : public ::testing::TestWithParam<ClosedDescriptorCase>
{
};

TEST_P (ClosedAtStart, IsAnsweredAndNeverReadFromOrWrittenToItself)
{
    const auto& c = GetParam();
    const ScratchFolder folder, temporary;
    const auto song = writeSongInto (folder);
    const auto out = std::string (c.output) == "-" ? std::string ("-") : rawPath (folder, c.output);

    auto run = runIn (temporary);
    run.inputRedirection = c.inputRedirection;
    run.outputRedirection = c.outputRedirection;
    const auto result = runCliInShell ({"render", std::string (c.input) == "-" ? "-" : song, out}, run);
    EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
    // For the cases that succeed, said is "", which find locates at position 0, so this check then
    // always holds.
    EXPECT_NE (result.err.find (c.said), std::string::npos) << result.err;
    if (c.exitCode == 0)
        EXPECT_TRUE (existsAsRegularFile (out));
    EXPECT_EQ (temporary.listFiles().size(), 0) << temporary.listFiles().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (Cases, ClosedAtStart, ::testing::ValuesIn (closedDescriptorCases),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (FewDescriptors, EveryCommandThatFailsSaysWhy)
{
    const ScratchFolder folder, temporary, home;
    const auto song = writeSongInto (folder);
    const auto other = rawPath (folder, "other.wav");
    writeSong (other);
    ASSERT_TRUE (folder.file ("batch").createDirectory());

    auto run = runIn (temporary, home.get());
    const std::vector<std::vector<std::string>> commands{
        {"render", song, rawPath (folder, "out.wav"), "--save-state", rawPath (folder, "s.state")},
        {"render", song, "-"},
        {"render", song, other, "--out-dir", rawPath (folder, "batch")},
        {"measure", song},
        {"listen", song},
        {"demo-mix", rawPath (folder, "demo.wav"), "--seconds", "1"},
        {"save-preset", "Mine"},
        {"presets"},
    };
    int failed = 0;
    // A limit of n allows descriptors 0 to n - 1. With the three standard ones open, 4 leaves one
    // more and 8 leaves five, so commands run out at different points of their work.
    for (const int limit : {4, 5, 6, 7, 8})
        for (const auto& command : commands)
        {
            run.prelude = "ulimit -n " + std::to_string (limit) + ";";
            // Only the render to "-" writes audio to standard output, so that one is sent to
            // /dev/null. The size is tested first because some commands have fewer than three
            // words.
            run.outputRedirection = command.size() > 2 && command[2] == "-" ? "> /dev/null" : "";
            const auto result = runCliInShell (command, run);
            const auto said = juce::String (result.err).trim();
            // Which commands manage with a given limit is left open; a success is simply not
            // examined.
            if (result.exitCode == 0)
                continue;
            ++failed;
            EXPECT_TRUE (said.isNotEmpty())
                << "ulimit -n " << limit << ", " << command[0] << ": exit " << result.exitCode << " without a message";
            // This is the system's text for EINVAL, which would hide the real cause, the lack of
            // descriptors.
            EXPECT_FALSE (said.containsIgnoreCase ("Invalid argument")) << said;
            if (said.contains ("open files"))
                EXPECT_TRUE (said.contains ("too many open files")) << said;
        }
    // The limits are low enough that some commands cannot run at all.
    EXPECT_GT (failed, 0);
}

struct BrokenOutputCase
{
    const char* label;
    std::vector<const char*> arguments; // "SONG" stands for the song
    std::string outputRedirection;
    const char* said;
};

std::ostream& operator<< (std::ostream& out, const BrokenOutputCase& c)
{
    return out << c.label;
}

// "true" exits without reading, so writing to the pipe fails, and every write to /dev/full fails
// for lack of space. Getting the "broken pipe" message also requires that the command outlives
// SIGPIPE, whose default action would end it silently.
const BrokenOutputCase brokenOutputCases[] = {
    {"AudioIntoAClosedPipe", {"render", "SONG", "-"}, "| true", "broken pipe"},
    {"AudioOntoAFullDisk", {"render", "SONG", "-"}, "> /dev/full", "no space left on the device"},
    {"ReportIntoAClosedPipe", {"measure", "SONG"}, "| true", "broken pipe"},
    {"ReportOntoAFullDisk", {"measure", "SONG"}, "> /dev/full", "no space left on the device"},
    {"JsonOntoAFullDisk", {"measure", "SONG", "--json"}, "> /dev/full", "no space left on the device"},
};

class BrokenStandardOutput : public ::testing::TestWithParam<BrokenOutputCase>
{
};

TEST_P (BrokenStandardOutput, FailsTheCommandAndSaysWhy)
{
    const auto& c = GetParam();
    const ScratchFolder folder, temporary;
    const auto song = writeSongInto (folder);
    std::vector<std::string> arguments;
    for (const char* a : c.arguments)
        arguments.push_back (std::string (a) == "SONG" ? song : a);

    auto run = runIn (temporary);
    run.outputRedirection = c.outputRedirection;
    // The reader of the pipe is gone before anything is written.
    run.prelude = c.outputRedirection[0] == '|' ? "sleep 0.3;" : "";
    const auto result = runCliInShell (arguments, run);
    // "true" itself ends with 0, so in the pipe cases the code expected here is that of the
    // command, not of the last program in the pipeline.
    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_NE (result.err.find (c.said), std::string::npos) << result.err;
    EXPECT_EQ (result.err.find ("Invalid argument"), std::string::npos) << result.err;
    EXPECT_EQ (temporary.listFiles().size(), 0) << temporary.listFiles().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (Cases, BrokenStandardOutput, ::testing::ValuesIn (brokenOutputCases),
                          [] (const auto& info) { return std::string (info.param.label); });

} // namespace
} // namespace aurvel::cli::test
