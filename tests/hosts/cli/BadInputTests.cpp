// Every way a command can be refused: one line on stderr, a non-zero exit, and no output file left behind.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
struct BadInputCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits (GoogleTest also takes an underscore).
    const char* name;
    std::vector<std::string> arguments; // IN, OUT and DIR stand for the files of the scratch folder
    const char* messagePart;            // what the one line on stderr must say
};

// GoogleTest builds a new fixture for each row of the table, so every case starts with a fresh
// scratch folder and the same set of files, and no case can see what another one did.
class RenderRefuses : public ::testing::TestWithParam<BadInputCase>
{
protected:
    void SetUp() override
    {
        // The ordinary input, a tenth of a second of stereo. Cases that use it are refused for
        // something other than the audio.
        writeWav (scratch.file ("good.wav"), makeTestSignal (2, 4800, 48000.0), 48000.0);
        writeWav (scratch.file ("three.wav"), makeTestSignal (3, 4800, 48000.0), 48000.0);
        // A readable file whose only oddity is its sample rate; this one lies below the accepted
        // range and fast.wav above it.
        writeWav (scratch.file ("slow.wav"), makeTestSignal (2, 4800, 16000.0), 16000.0);
        writeWav (scratch.file ("fast.wav"), makeTestSignal (1, 4800, 384000.0), 384000.0);
        // A proper WAV header with zero frames, so the file opens but has nothing to render.
        writeWav (scratch.file ("empty.wav"), juce::AudioBuffer<float> (2, 0), 48000.0);
        scratch.file ("text.wav").replaceWithText ("these are not the samples you are looking for\n");
        // Folders named like files: a check that looks only at the extension, or only at whether
        // the path exists, would accept them.
        scratch.file ("folder.wav").createDirectory();
        scratch.file ("folder.png").createDirectory();
        // Five seconds is below the six that listen needs. The eight of song.wav are enough, but
        // leave only two seconds of room for --at, so --at 3 is already too late.
        writeWav (scratch.file ("short.wav"), makeTestSignal (2, 48000 * 5, 48000.0), 48000.0);
        writeWav (scratch.file ("song.wav"), makeTestSignal (2, 48000 * 8, 48000.0), 48000.0);
        // Well-formed XML that still must not pass as a saved state.
        scratch.file ("not.state").replaceWithText ("<AURVEL/>");
    }

    // Swaps in the real path wherever the capitals DIR occur, also in the middle of an argument.
    // The match is case-sensitive, so options in small letters pass through unchanged.
    std::vector<std::string> resolve (const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> resolved;
        for (const auto& a : arguments)
        {
            juce::String text (a);
            text = text.replace ("DIR", scratch.get().getFullPathName());
            resolved.push_back (text.toStdString());
        }
        return resolved;
    }

    ScratchFolder scratch;
};

// The checks need every case to run without --json, because a refusal in that mode also prints an
// object on stdout.
TEST_P (RenderRefuses, WithOneLineAndNoOutput)
{
    const auto& c = GetParam();
    // Taken after SetUp has made its files, so whatever is new afterwards came from the command.
    // It lists names only at the top level of the folder.
    const auto before = scratch.listFiles();

    const auto result = runCli (resolve (c.arguments));

    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.out.empty()) << result.out;
    ASSERT_FALSE (result.err.empty());
    // The first newline must also be the last character. That rules out a second line and, since a
    // failed search gives npos, a message with no newline at its end.
    EXPECT_EQ (result.err.find ('\n'), result.err.size() - 1) << "more than one line: " << result.err;
    EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
    // Comparing the whole listing also catches a half-written or temporary file under a name
    // nobody expected, and an input that has vanished.
    EXPECT_EQ (scratch.listFiles(), before) << "a file was left behind";
}

// Several values sit just past a limit or would wrap in a narrower type. At 48000 Hz, --at 60000
// is 2,880,000,000 samples, more than a 32-bit int can hold, and 1e300 is beyond 64 bits as well.
// The 4294967297 seconds are 2^32 + 1, which would turn into 1 if cut to 32 bits, and 1048577 is
// 2^20 + 1. A new row needs only a unique name, its arguments with DIR for the folder, and a piece
// of the message that tells this refusal from others.
const BadInputCase badInputCases[] = {
    {"missingInput", {"render", "DIR/nothing.wav", "DIR/out.wav"}, "does not exist"},
    {"folderAsInput", {"render", "DIR/folder.wav", "DIR/out.wav"}, "is a folder"},
    {"notAudio", {"render", "DIR/text.wav", "DIR/out.wav"}, "not a WAV, AIFF, FLAC or Ogg"},
    {"threeChannels", {"render", "DIR/three.wav", "DIR/out.wav"}, "3 channels"},
    {"rateTooLow", {"render", "DIR/slow.wav", "DIR/out.wav"}, "16000 Hz"},
    {"rateTooHigh", {"render", "DIR/fast.wav", "DIR/out.wav"}, "384000 Hz"},
    {"noSamples", {"render", "DIR/empty.wav", "DIR/out.wav"}, "holds no audio"},
    {"unknownParameter", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "loudness=3"}, "unknown parameter"},
    {"setWithoutEquals", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "push"}, "ID=VALUE"},
    {"valueNotANumber", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "push=loud"}, "must be a number"},
    {"valueNotFinite", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "push=nan"}, "must be a number"},
    {"unknownChoice", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "glue=Sticky"}, "Off, Light, Dynamic, Tight"},
    {"targetNotOneOfThree", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "target=-9"}, "-14, -11 or -8"},
    {"targetBetweenTwo", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "target=-11.4"}, "-14, -11 or -8"},
    {"targetLoudnessOfNone", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "target=-12"}, "not -12"},
    {"targetPastTheLastIndex", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "target=3"}, "Streaming -14"},
    {"targetHalfAnIndex", {"render", "DIR/good.wav", "DIR/out.wav", "--set", "target=1.5"}, "-14, -11 or -8"},
    {"listenTargetSet", {"listen", "DIR/song.wav", "--set", "target=-9"}, "-14, -11 or -8"},
    {"unknownPreset", {"render", "DIR/good.wav", "DIR/out.wav", "--preset", "LOUDEST"}, "unknown preset"},
    {"programOutOfRange", {"render", "DIR/good.wav", "DIR/out.wav", "--program", "10"}, "--program"},
    {"presetAndProgram", {"render", "DIR/good.wav", "DIR/out.wav", "--preset", "LOUD", "--program", "3"}, "one of"},
    {"blockZero", {"render", "DIR/good.wav", "DIR/out.wav", "--block", "0"}, "--block"},
    {"blockNegative", {"render", "DIR/good.wav", "DIR/out.wav", "--block", "-512"}, "--block"},
    {"blockAbsurd", {"render", "DIR/good.wav", "DIR/out.wav", "--block", "1048577"}, "--block"},
    {"blockNotANumber", {"render", "DIR/good.wav", "DIR/out.wav", "--block", "big"}, "whole number"},
    {"badBits", {"render", "DIR/good.wav", "DIR/out.wav", "--bits", "20"}, "--bits"},
    {"floatFlac", {"render", "DIR/good.wav", "DIR/out.flac", "--bits", "32f"}, "FLAC"},
    {"badHear", {"render", "DIR/good.wav", "DIR/out.wav", "--hear", "after"}, "--hear"},
    {"unknownOutputType", {"render", "DIR/good.wav", "DIR/out.mp3"}, ".wav or .flac"},
    {"outputFolderMissing", {"render", "DIR/good.wav", "DIR/no/such/out.wav"}, "does not exist"},
    {"outputSameAsInput", {"render", "DIR/good.wav", "DIR/good.wav"}, "same file"},
    {"outputSameAsInputSpeltOtherwise", {"render", "DIR/good.wav", "DIR/./folder.wav/../good.wav"}, "same file"},
    {"unknownOption", {"render", "DIR/good.wav", "DIR/out.wav", "--loud"}, "unknown option"},
    {"optionWithoutValue", {"render", "DIR/good.wav", "DIR/out.wav", "--block"}, "needs a value"},
    {"missingOutput", {"render", "DIR/good.wav"}, "usage"},
    {"extraArgument", {"render", "DIR/good.wav", "DIR/out.wav", "DIR/more.wav"}, "unexpected argument"},
    {"stateMissing", {"render", "DIR/good.wav", "DIR/out.wav", "--state", "DIR/none.state"}, "does not exist"},
    {"stateNotAState",
     {"render", "DIR/good.wav", "DIR/out.wav", "--state", "DIR/not.state"},
     "not a saved Aurvel state"},
    {"saveStateFolderMissing",
     {"render", "DIR/good.wav", "DIR/out.wav", "--save-state", "DIR/no/x.state"},
     "does not exist"},
    {"unknownUserPreset", {"render", "DIR/good.wav", "DIR/out.wav", "--user-preset", "MINE"}, "no user preset"},
    {"twoPresets", {"render", "DIR/good.wav", "DIR/out.wav", "--preset", "LOUD", "--user-preset", "MINE"}, "one of"},
    {"measureNotAudio", {"measure", "DIR/text.wav"}, "not a WAV"},
    {"listenShorterThanSixSeconds", {"listen", "DIR/short.wav"}, "shorter than the six seconds"},
    {"listenAtTooLate", {"listen", "DIR/song.wav", "--at", "3"}, "less than six seconds"},
    {"listenAtNegative", {"listen", "DIR/song.wav", "--at", "-1"}, "--at"},
    {"listenAtPastAnyIntSample", {"listen", "DIR/song.wav", "--at", "60000"}, "less than six seconds"},
    {"listenAtPastAnyLongSample", {"listen", "DIR/song.wav", "--at", "1e300"}, "less than six seconds"},
    {"listenBlockTooLarge", {"listen", "DIR/song.wav", "--block", "99999999999"}, "--block"},
    {"demoSecondsOverflow", {"demo-mix", "DIR/demo.wav", "--seconds", "4294967297"}, "--seconds"},
    {"saveStateOntoFolder", {"render", "DIR/good.wav", "DIR/out.wav", "--save-state", "DIR/folder.png"}, "is a folder"},
    {"listenBadTarget", {"listen", "DIR/song.wav", "--target", "-10"}, "-14, -11 or -8"},
    {"listenBadLock", {"listen", "DIR/song.wav", "--lock", "eq,tone"}, "--lock"},
    {"listenPickWithoutOut", {"listen", "DIR/song.wav", "--pick", "2"}, "go together"},
    {"listenPickOutOfRange", {"listen", "DIR/song.wav", "--pick", "11", "--out", "DIR/out.wav"}, "--pick"},
    {"listenOutSameAsIn", {"listen", "DIR/song.wav", "--pick", "1", "--out", "DIR/song.wav"}, "same file"},
    {"plotFolderMissing",
     {"render", "DIR/good.wav", "DIR/out.wav", "--plot", "DIR/no/such/plot.png"},
     "does not exist"},
    {"plotIsAFolder", {"render", "DIR/good.wav", "DIR/out.wav", "--plot", "DIR/folder.png"}, "is a folder"},
    {"plotNotPng", {"render", "DIR/good.wav", "DIR/out.wav", "--plot", "DIR/plot.jpg"}, ".png"},
    {"plotSameAsStateToSave",
     {"render", "DIR/good.wav", "DIR/out.wav", "--plot", "DIR/p.png", "--save-state", "DIR/p.png"},
     "other than IN, OUT and the plot"},
    {"plotUnknownTheme",
     {"render", "DIR/good.wav", "DIR/out.wav", "--plot", "DIR/p.png", "--plot-theme", "PINK"},
     "GOLD, ICE, RED, MINT, VIOLET or LIGHT"},
    {"plotThemeWithoutPlot", {"render", "DIR/good.wav", "DIR/out.wav", "--plot-theme", "ICE"}, "goes with --plot"},
    {"listenPlotFolderMissing", {"listen", "DIR/song.wav", "--plot", "DIR/no/such/plot.png"}, "does not exist"},
    {"listenPickPlotFolderMissing",
     {"listen", "DIR/song.wav", "--pick", "1", "--out", "DIR/out.wav", "--plot", "DIR/no/plot.png"},
     "does not exist"},
    {"savePresetEmptyName", {"save-preset", " ?? "}, "leaves no name"},
    {"unknownCommand", {"master", "DIR/good.wav"}, "unknown command"},
};

// Names each test after its row, as in Cases/RenderRefuses.WithOneLineAndNoOutput/missingInput, so
// that a failure or a test filter shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P (Cases, RenderRefuses, ::testing::ValuesIn (badInputCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A script that asks for JSON can parse a refusal too: one object on stdout with
// the message and the exit code, besides the usual line on stderr.
TEST (RenderRefusal, WithJsonPrintsTheErrorAsJson)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("good.wav"), makeTestSignal (2, 4800, 48000.0), 48000.0);
    // Three stages of refusal: an option with a bad value, an input that does not exist, and a
    // command line without its output. JSON has to come out even in the last one, where the
    // arguments themselves are incomplete.
    const std::vector<std::vector<std::string>> runs{
        {"render", path (scratch.file ("good.wav")), path (scratch.file ("out.wav")), "--block", "0", "--json"},
        {"measure", path (scratch.file ("none.wav")), "--json"},
        {"render", path (scratch.file ("good.wav")), "--json"},
    };
    for (const auto& arguments : runs)
    {
        const auto result = runCli (arguments);
        ASSERT_NE (result.exitCode, 0);
        // json() adds failures of its own when stdout is not a single object, so the assertion
        // after it mainly stops the test before the fields are read.
        const auto json = result.json();
        ASSERT_TRUE (json.isObject()) << result.out;
        EXPECT_EQ (json["command"].toString(), juce::String (arguments[0]));
        // The code in the object must be the one the process really returned, because a script may
        // look at either.
        EXPECT_EQ ((int) json["exitCode"], result.exitCode);
        // Containment, not equality: the line on stderr ends in a newline and may carry more
        // around the message.
        EXPECT_TRUE (juce::String (result.err).contains (json["error"].toString())) << result.err;
    }
}

// A refused render must not touch a result the user already has.
TEST (RenderRefusal, LeavesAnExistingOutputAsItWas)
{
    ScratchFolder scratch;
    writeWav (scratch.file ("good.wav"), makeTestSignal (2, 4800, 48000.0), 48000.0);
    const auto out = scratch.file ("out.wav");
    // Plain text under a .wav name, which no render would produce, so any write to the file shows
    // up in the comparison at the end.
    out.replaceWithText ("an earlier result");

    // The input and the output path are fine and only the value is wrong, so the refusal has to
    // come before the output is opened or replaced.
    const auto result = runCli ({"render", path (scratch.file ("good.wav")), path (out), "--set", "push=much"});

    EXPECT_NE (result.exitCode, 0);
    // Reading the content back covers deletion and truncation too, since both would give an empty
    // string.
    EXPECT_EQ (out.loadFileAsString(), "an earlier result");
}

} // namespace
} // namespace aurvel::cli::test
