// The comparison that the Ardour checks rely on must see a shift, a small error and a lost channel.

#include "Stimulus.h"
#include "WavCompare.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace aurvel::wav
{
namespace
{

// Zeros go in at the front and the same number of samples falls off the end, so the copy keeps the
// frame count of `a`. That is unlike withLeadingSilence, which grows the file.
Audio delayed (const Audio& a, int frames)
{
    Audio out = a;
    for (auto& ch : out.channels)
    {
        ch.insert (ch.begin(), (size_t) frames, 0.0f);
        ch.resize (a.channels.front().size());
    }
    return out;
}

struct Case
{
    const char* what;
    std::function<Audio (const Audio&)> change;
    // Positive when the changed file runs late, negative when it runs early.
    int lag;
    double difference;
};

TEST (WavCompare, FindsTheLagAndTheLargestDifference)
{
    const Case cases[] = {
        {"identical", [] (const Audio& a) { return a; }, 0, 0.0},
        {"late by the latency", [] (const Audio& a) { return delayed (a, 88); }, 88, 0.0},
        {"one sample late", [] (const Audio& a) { return delayed (a, 1); }, 1, 0.0},
        {"early",
         [] (const Audio& a)
         {
             Audio b = a;
             // Losing the first 40 frames puts reference frame 40 at test frame 0, hence the
             // expected lag of -40.
             for (auto& ch : b.channels)
                 ch.erase (ch.begin(), ch.begin() + 40);
             return b;
         },
         -40, 0.0},
        {"one sample off by 1e-5",
         [] (const Audio& a)
         {
             Audio b = a;
             b.channels[1][70000] += 1e-5f;
             return b;
         },
         0, 1e-5},
        {"right channel silent",
         [] (const Audio& a)
         {
             Audio b = a;
             // With one side silent the largest difference is the peak of the reference's right
             // channel, 0.5, while the untouched left channel still gives bestLag something to
             // line up.
             std::fill (b.channels[1].begin(), b.channels[1].end(), 0.0f);
             return b;
         },
         0, 0.5},
    };

    const Audio reference = makeStimulus (48000);
    for (const auto& c : cases)
    {
        const Audio test = c.change (reference);
        // The search range of 256 has to cover the largest shift in the table, 88 frames.
        const int lag = bestLag (reference, test, 256);
        EXPECT_EQ (lag, c.lag) << c.what;
        EXPECT_NEAR (compareAt (reference, test, lag).largestDifference, c.difference, 1e-7) << c.what;
    }
}

// An automated change must show where it starts, on either channel, at the lag the files are compared at.
TEST (WavCompare, FirstDifferenceIsWhereAChangeStarts)
{
    const Audio reference = makeStimulus (48000);
    Audio changed = delayed (reference, 88);
    // Frame 72088 here holds reference frame 72000, because the copy is 88 frames late. Only the
    // right channel changes, so a search of the left alone would miss it.
    for (size_t i = 72088; i < changed.channels[1].size(); ++i)
        changed.channels[1][i] *= 1.5f;

    EXPECT_EQ (firstDifference (reference, delayed (reference, 88), 88, 0.0), -1);
    EXPECT_EQ (firstDifference (reference, changed, 88, 0.0), 72000);
    EXPECT_EQ (firstDifference (reference, changed, 88, 1.0), -1);
    EXPECT_EQ (firstDifference (reference, changed, 0, 0.0), 24000); // the left click, 88 frames late
}

TEST (WavCompare, OnsetIsTheFirstSampleAboveTheThreshold)
{
    const Audio reference = makeStimulus (48000);
    const Audio late = withLeadingSilence (reference, 88);
    EXPECT_EQ (late.numFrames(), reference.numFrames() + 88);

    EXPECT_EQ (onset (reference.channels[0], 0, 0.05f), 24000);
    EXPECT_EQ (onset (reference.channels[1], 0, 0.05f), 28800);
    EXPECT_EQ (onset (late.channels[0], 0, 0.05f), 24088);
    // The result counts from the start of the channel, not from the frame where the search begins.
    // Starting 64 frames early at the much lower threshold also shows that nothing audible
    // precedes the delayed click.
    EXPECT_EQ (onset (late.channels[1], 28800 - 64, 1e-4f), 28888);
    EXPECT_EQ (onset (std::vector<float> (100, 0.0f), 0, 1e-4f), -1);
}

TEST (WavCompare, WrittenFloatFileReadsBackBitForBit)
{
    const Audio reference = makeStimulus (44100);
    const std::string path = ::testing::TempDir() + "aurvel-wavcheck-roundtrip.wav";
    std::string error;
    ASSERT_TRUE (write (path, reference, error)) << error;

    Audio back;
    ASSERT_TRUE (read (path, back, error)) << error;
    // Removed before the checks below, so a mismatch leaves no file behind.
    std::remove (path.c_str());
    EXPECT_EQ (back.sampleRate, 44100);
    ASSERT_EQ (back.numChannels(), 2);
    // Exact equality of floats is meant: the file stores the same 32-bit values, so nothing may be
    // rounded.
    EXPECT_EQ (back.channels, reference.channels);
}

} // namespace
} // namespace aurvel::wav
