// render: the output lines up with the input sample for sample, at every rate and block size.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Renders synthetic signals and compares the written file with its input. Each test writes an
// input, runs render and reads the output back, and the case tables vary rate, block size and file
// format. With push=0 the sound is left alone, so a remaining difference points to latency
// removal, block handling or the file formats. The tests at a working push look at the length, the
// place of a click, or whether the HEAR choice took effect.
struct AlignmentCase
{
    const char* name;
    double sampleRate;
    int channels;
    int blockSize;
    double seconds;
};

// The block sizes include a single sample, sizes such as 37 and 333 that leave a partial last
// block, and one longer than the file: 1 << 16 is 65536 samples, while 0.4 s at 44.1 kHz is 17640.
const AlignmentCase alignmentCases[] = {
    {"rate22050_mono_block64", 22050.0, 1, 64, 0.7},     {"rate44100_stereo_block512", 44100.0, 2, 512, 0.7},
    {"rate48000_stereo_block1", 48000.0, 2, 1, 0.3},     {"rate48000_mono_block1000", 48000.0, 1, 1000, 0.7},
    {"rate88200_stereo_block37", 88200.0, 2, 37, 0.5},   {"rate96000_stereo_block4096", 96000.0, 2, 4096, 0.7},
    {"rate192000_mono_block333", 192000.0, 1, 333, 0.5}, {"blockLongerThanFile", 44100.0, 2, 1 << 16, 0.4},
};

class RenderAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

// At push 0 the processor passes its input through its delay line, so once the latency is removed the
// render is the input itself: any misalignment, lost tail or dropped block shows as a difference.
TEST_P (RenderAlignment, PushZeroNullsAgainstTheInput)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    const auto input = makeTestSignal (c.channels, (int) (c.seconds * c.sampleRate), c.sampleRate);
    writeWav (in, input, c.sampleRate);

    // Float output is needed for the comparison with 0.0f below; an integer format would add
    // rounding.
    const auto result = runCli ({"render", path (in), path (out), "--set", "push=0", "--bits", "32f", "--block",
                                 std::to_string (c.blockSize), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto rendered = readAudio (out);
    ASSERT_EQ (rendered.samples.getNumChannels(), c.channels);
    ASSERT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (rendered.sampleRate, c.sampleRate);
    EXPECT_EQ (largestDifference (rendered.samples, input), 0.0f);

    const auto json = result.json();
    EXPECT_EQ ((int) json["channels"], c.channels);
    EXPECT_EQ ((int) json["blockSize"], c.blockSize);
    // The latency is 1.5 ms in whole samples, at least 1, plus a fixed 16: 72 + 16 = 88 at 48 kHz
    // and 33 + 16 = 49 at 22.05 kHz.
    const int lookahead = std::max (1, (int) std::lround (0.0015 * c.sampleRate));
    EXPECT_EQ ((int) json["latencySamples"], lookahead + 16);
}

// At the default push the chain really works on the sound; a click still has to come out where it went in.
TEST_P (RenderAlignment, DefaultPushKeepsLengthAndTiming)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    auto input = makeTestSignal (c.channels, (int) (c.seconds * c.sampleRate), c.sampleRate);
    // The background is cut to a twentieth so that the 0.9 click stays the loudest sample even
    // after the push has raised the quiet part.
    input.applyGain (0.05f);
    // Multiplying before dividing keeps the integer arithmetic exact enough: 44100 samples put the
    // click at 29400.
    const int clickAt = input.getNumSamples() * 2 / 3;
    for (int ch = 0; ch < c.channels; ++ch)
        input.setSample (ch, clickAt, 0.9f);
    writeWav (in, input, c.sampleRate);

    const auto result =
        runCli ({"render", path (in), path (out), "--bits", "32f", "--block", std::to_string (c.blockSize)});
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto rendered = readAudio (out);
    ASSERT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    int loudestAt = 0;
    float loudest = 0.0f;
    // Channel 0 is enough, since the click sits at the same index in each channel. The strict
    // comparison keeps the first of equal peaks.
    for (int i = 0; i < rendered.samples.getNumSamples(); ++i)
        if (std::abs (rendered.samples.getSample (0, i)) > loudest)
        {
            loudest = std::abs (rendered.samples.getSample (0, i));
            loudestAt = i;
        }
    // Three samples let the processing shift the peak a little, while even the shortest latency in
    // the table, 49 samples, would fail if it were left in.
    EXPECT_NEAR (loudestAt, clickAt, 3) << "the click moved";
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderAlignment, ::testing::ValuesIn (alignmentCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// BEFORE plays the input delayed by the latency, so with the latency removed it is the input again,
// whatever the settings: this is what tells HEAR reached the processor.
TEST (RenderHear, BeforeIsTheInputEvenAtFullPush)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    const auto input = makeTestSignal (2, 24000, 48000.0);
    writeWav (in, input, 48000.0);

    const auto before =
        runCli ({"render", path (in), path (out), "--set", "push=200", "--hear", "before", "--bits", "32f"});
    ASSERT_EQ (before.exitCode, 0) << before.err;
    EXPECT_LT (largestDifference (readAudio (out).samples, input), 1.0e-6f);

    // The same push without --hear must change the sound, which shows that the match above came
    // from BEFORE and not from a push without effect. This run overwrites out.wav, so the first
    // comparison has to come before it.
    const auto processed = runCli ({"render", path (in), path (out), "--set", "push=200", "--bits", "32f"});
    ASSERT_EQ (processed.exitCode, 0) << processed.err;
    EXPECT_GT (largestDifference (readAudio (out).samples, input), 0.05f);
}

// One requested output and the depth and format name the reader must then report.
struct FormatCase
{
    const char* name;
    const char* extension;
    // Empty leaves --bits out, which tests the default depth.
    const char* bits;
    unsigned int expectedBits;
    const char* expectedFormat;
};

class RenderOutputFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (RenderOutputFormat, WritesTheAskedFormat)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    // The extension is what selects the format here; no other argument names it.
    const auto out = scratch.file (juce::String ("out.") + c.extension);
    const auto input = makeTestSignal (2, 22050, 44100.0);
    writeWav (in, input, 44100.0);

    std::vector<std::string> args{"render", path (in), path (out), "--set", "push=0"};
    if (*c.bits != 0)
        args.insert (args.end(), {"--bits", c.bits});
    const auto result = runCli (args);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto rendered = readAudio (out);
    EXPECT_EQ (rendered.formatName, juce::String (c.expectedFormat));
    EXPECT_EQ (rendered.bitsPerSample, c.expectedBits);
    ASSERT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    // Integer formats round to their step; nothing else may differ.
    EXPECT_LE (largestDifference (rendered.samples, input),
               1.0f / (float) (1 << (c.expectedBits == 32 ? 23 : c.expectedBits - 2)));
}

const FormatCase formatCases[] = {
    {"defaultIs24BitWav", "wav", "", 24, "WAV file"}, {"wav16", "wav", "16", 16, "WAV file"},
    {"wavFloat", "wav", "32f", 32, "WAV file"},       {"flac24", "flac", "24", 24, "FLAC file"},
    {"flac16", "flac", "16", 16, "FLAC file"},
};

INSTANTIATE_TEST_SUITE_P (Cases, RenderOutputFormat, ::testing::ValuesIn (formatCases),
                          [] (const auto& info) { return std::string (info.param.name); });

struct InputFormatCase
{
    const char* name;
    const char* extension;
    int bits;
};

class RenderInputFormat : public ::testing::TestWithParam<InputFormatCase>
{
};

TEST_P (RenderInputFormat, ReadsTheFile)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file (juce::String ("in.") + c.extension);
    const auto out = scratch.file ("out.wav");
    const auto input = makeTestSignal (2, 44100, 44100.0);

    std::unique_ptr<juce::AudioFormat> format;
    // An extension other than aiff or flac ends up as Ogg Vorbis, so a new format needs its own
    // branch.
    if (juce::String (c.extension) == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (juce::String (c.extension) == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    writeWithFormat (*format, in, input, 44100.0, c.bits);
    // Vorbis is lossy and the 24-bit formats round, so the render is compared with what the file
    // decodes to and not with the generated signal.
    const auto decoded = readAudio (in);

    const auto result = runCli ({"render", path (in), path (out), "--set", "push=0", "--bits", "32f"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto rendered = readAudio (out);
    ASSERT_EQ (rendered.samples.getNumSamples(), decoded.samples.getNumSamples());
    EXPECT_EQ (largestDifference (rendered.samples, decoded.samples), 0.0f);
}

const InputFormatCase inputFormatCases[] = {
    {"aiff", "aiff", 24},
    {"flac", "flac", 24},
    {"ogg", "ogg", 16},
};

INSTANTIATE_TEST_SUITE_P (Cases, RenderInputFormat, ::testing::ValuesIn (inputFormatCases),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace aurvel::cli::test
