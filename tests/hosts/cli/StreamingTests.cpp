// Render and measure read, process and write a block at a time: the result must be the one a render of
// the whole song in memory gives, sample for sample at every block size, and the meters must not care
// how the audio is cut.

#include "CliTestSupport.h"

#include <AudioInput.h>
#include <LevelMeasurement.h>
#include <LoudnessMeasurement.h>
#include <OfflineHost.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 44100.0;

class StreamedRender : public ::testing::TestWithParam<int>
{
};

TEST_P (StreamedRender, IsTheWholeSongRenderSampleForSample)
{
    const int blockSize = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto song = makeTestSignal (2, (int) (1.3 * rate), rate);
    writeWav (in, song, rate);

    AurvelProcessor whole;
    OfflineHost wholeHost (whole, 2, rate, blockSize);
    wholeHost.prepare();
    const auto expected = wholeHost.renderAligned (song, {});

    AurvelProcessor streamed;
    OfflineHost streamedHost (streamed, 2, rate, blockSize);
    streamedHost.prepare();
    const auto input = openAudioInput (in);
    juce::AudioBuffer<float> output (2, song.getNumSamples());
    juce::int64 written = 0;
    const auto frames = streamedHost.renderStream (*input, {},
                                                   [&] (const juce::AudioBuffer<float>& block, int start, int n)
                                                   {
                                                       ASSERT_LE (written + n, output.getNumSamples());
                                                       for (int c = 0; c < 2; ++c)
                                                           output.copyFrom (c, (int) written, block, c, start, n);
                                                       written += n;
                                                   },
                                                   {});

    EXPECT_EQ (frames, song.getNumSamples());
    EXPECT_EQ (written, song.getNumSamples());
    EXPECT_EQ (largestDifference (output, expected), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, StreamedRender, ::testing::Values (1, 37, 512, 4096, 1 << 16));

// Fed in pieces of any size, the meter gives the figures it gives fed whole, and those of the one-shot measurement.
TEST (LevelMeter, PiecesOfAnySizeGiveTheSameFigures)
{
    auto song = makeTestSignal (2, (int) (5 * rate), rate);
    song.applyGain (0, (int) rate, 0.05f); // a quiet start, which the relative gate drops
    const auto whole = measureLevels (song, rate);
    EXPECT_NEAR (whole.integratedLufs, measureLoudness (song.getArrayOfReadPointers(), 2, song.getNumSamples(), rate),
                 1e-9);

    for (const int piece : {1, 441, 4410, 65536})
    {
        LevelMeter meter (rate, 2);
        for (int start = 0; start < song.getNumSamples(); start += piece)
        {
            const float* channels[] = {song.getReadPointer (0, start), song.getReadPointer (1, start)};
            meter.process (channels, std::min (piece, song.getNumSamples() - start));
        }
        const auto figures = meter.finish();
        EXPECT_EQ (figures.integratedLufs, whole.integratedLufs) << piece;
        EXPECT_EQ (figures.maxShortTermLufs, whole.maxShortTermLufs) << piece;
        EXPECT_EQ (figures.samplePeakDb, whole.samplePeakDb) << piece;
        EXPECT_EQ (figures.truePeakDb, whole.truePeakDb) << piece;
    }
}

// At PUSH 0 the render is the input; a float input above full scale is clipped by a 16- or 24-bit file, and
// the report gives the figures of the file written and says that it clipped.
TEST (RenderReport, DescribesTheFileAsWrittenWhenTheWriterClips)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("hot.wav");
    writeWav (in, makeSine (2, (int) (2 * rate), rate, 997.0, 1.5), rate, 32);

    for (const char* bits : {"16", "24", "32f"})
    {
        const auto out = scratch.file (juce::String ("out") + bits + ".wav");
        const auto result = runCli ({"render", path (in), path (out), "--set", "push=0", "--bits", bits, "--json"});
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        const auto measured = runCli ({"measure", path (out), "--json"}).json();
        const bool clips = juce::String (bits) != "32f";
        EXPECT_EQ ((juce::int64) json["clippedSamples"] > 0, clips) << bits;
        EXPECT_NEAR ((double) json["outputSamplePeakDb"], (double) measured["samplePeakDb"], 0.01) << bits;
        EXPECT_NEAR ((double) json["outputTruePeakDb"], (double) measured["truePeakDb"], 0.05) << bits;
        EXPECT_NEAR ((double) json["outputLufs"], (double) measured["integratedLufs"], 0.01) << bits;

        const auto text = runCli ({"render", path (in), path (out), "--set", "push=0", "--bits", bits});
        EXPECT_EQ (text.out.find ("clipped") != std::string::npos, clips) << text.out;
    }
}

} // namespace
} // namespace aurvel::cli::test
