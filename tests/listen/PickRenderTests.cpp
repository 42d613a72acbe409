/*
 * Checks how a pick becomes chain settings and how a capture is rendered through the chain to a
 * loudness figure. One side compares the offline settings with those a live processor makes from
 * the same values. The other feeds jobs to renderLoudness and compares the result with a direct
 * measurement or a second render, covering latency, mono jobs and the effect of push.
 */
#include "ListenSignals.h"

#include <AurvelProcessor.h>
#include <LoudnessMeasurement.h>
#include <PickJob.h>
#include <PickRender.h>
#include <SignalChain.h>

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
// Both channels are filled even when channels is 1, so a test can show that the second one is
// ignored.
PickJob jobFrom (const listentest::StereoSignal& signal, double sampleRate, int channels = 2)
{
    PickJob job;
    job.capture[0] = signal.left;
    job.capture[1] = signal.right;
    job.length = signal.length();
    job.channels = channels;
    job.sampleRate = sampleRate;
    return job;
}

TEST (PickRender, PickSettingsAreWhatTheLiveParametersWouldGive)
{
    AurvelProcessor processor;
    Pick pick;
    // Values sit at their parameter indexes. Like settings get unlike numbers, so two swapped EQ
    // bands or widths would show.
    pick.values = {123.0f, 1.5f,   -0.5f,  2.0f,  -1.0f, 0.5f, -30.0f, 3.0f, 40.0f,
                   112.0f, 137.0f, 147.0f, -2.5f, 30.0f, 1.0f, 80.0f,  1.0f};
    processor.applyPreset (pick);
    processor.setHearMode (Before);

    const auto live = processor.makeChainSettings();
    const auto offline = makePickChainSettings (pick);
    EXPECT_NEAR (offline.push, live.push, 1e-5);
    EXPECT_NEAR (offline.eqLow, live.eqLow, 1e-5);
    EXPECT_NEAR (offline.eqLowMid, live.eqLowMid, 1e-5);
    EXPECT_NEAR (offline.eqMid, live.eqMid, 1e-5);
    EXPECT_NEAR (offline.eqPresence, live.eqPresence, 1e-5);
    EXPECT_NEAR (offline.eqAir, live.eqAir, 1e-5);
    EXPECT_NEAR (offline.punch, live.punch, 1e-5);
    EXPECT_EQ (offline.glueMode, live.glueMode);
    EXPECT_NEAR (offline.widthLow, live.widthLow, 1e-5);
    EXPECT_NEAR (offline.widthLowMid, live.widthLowMid, 1e-5);
    EXPECT_NEAR (offline.widthHighMid, live.widthHighMid, 1e-5);
    EXPECT_NEAR (offline.widthHigh, live.widthHigh, 1e-5);
    EXPECT_NEAR (offline.ceilingDb, live.ceilingDb, 1e-5);
    EXPECT_NEAR (offline.drive, live.drive, 1e-5);
    EXPECT_EQ (offline.truePeak, live.truePeak);
    EXPECT_NEAR (offline.mix, live.mix, 1e-5);
    // The fitting always measures the processed sound, whatever HEAR plays.
    EXPECT_EQ (offline.hearMode, (int) Processed);
    EXPECT_EQ (live.hearMode, (int) Before);
}

TEST (PickRender, ChoicesRoundToTheNearestIndex)
{
    Pick pick;
    // Cutting off the fraction would turn 2.6 into 2 instead of 3. A limit of 0.4 rounds to index
    // 0, which means true peak, and 0.6 rounds to 1, which does not.
    pick.values[pGlue] = 2.6f;
    pick.values[pLimit] = 0.4f;
    EXPECT_EQ (makePickChainSettings (pick).glueMode, 3);
    EXPECT_TRUE (makePickChainSettings (pick).truePeak);
    pick.values[pLimit] = 0.6f;
    EXPECT_FALSE (makePickChainSettings (pick).truePeak);
}

TEST (PickRender, TheChainsDelayIsLeftOutOfTheMeasurement)
{
    // At push 0 with everything else neutral the output is the input delayed by the latency,
    // so the measured loudness is that of the input without its last latency samples.
    for (double rate : {44100.0, 48000.0})
    {
        const auto mix = listentest::synthesiseMix (rate, 2.0);
        const auto job = jobFrom (mix, rate);
        ChainSettings neutral;
        neutral.push = 0.0f;

        // This chain renders nothing; it is prepared at the job's rate and channel count to learn
        // the latency.
        SignalChain reference;
        reference.prepare (rate, 2);
        const int latency = reference.getLatencySamples();
        const float* input[2] = {mix.left.data(), mix.right.data()};

        RenderScratch scratch;
        // Were the latency 100 samples, output sample 100 would carry input sample 0, and of 88200
        // samples at 44100 Hz the first 88100 would be measured.
        EXPECT_DOUBLE_EQ (renderLoudness (job, neutral, scratch),
                          measureLoudness (input, 2, mix.length() - latency, rate))
            << rate;
    }
}

TEST (PickRender, AMonoJobRendersAndMeasuresItsFirstChannelOnly)
{
    const double rate = 44100.0;
    auto mix = listentest::synthesiseMix (rate, 2.0);
    ChainSettings settings;
    settings.push = 1.2f;
    RenderScratch scratch;

    // Between the two renders just the second channel changes, so equal results show it is not
    // read.
    const double withOther = renderLoudness (jobFrom (mix, rate, 1), settings, scratch);
    std::fill (mix.right.begin(), mix.right.end(), 0.0f);
    const double withSilence = renderLoudness (jobFrom (mix, rate, 1), settings, scratch);
    EXPECT_DOUBLE_EQ (withOther, withSilence);

    // A short second channel falls back to the first.
    auto job = jobFrom (mix, rate, 2);
    job.capture[1].clear();
    auto both = jobFrom (mix, rate, 2);
    // The right channel of mix is silent by now, so the first has to be copied over it to build
    // the expected stereo job.
    both.capture[1] = both.capture[0];
    EXPECT_DOUBLE_EQ (renderLoudness (job, settings, scratch), renderLoudness (both, settings, scratch));
}

TEST (PickRender, MorePushIsLouderOnARawMix)
{
    const double rate = 48000.0;
    const auto job = jobFrom (listentest::synthesiseMix (rate, 3.0), rate);
    ChainSettings settings;
    RenderScratch scratch;
    // Starts below any loudness expected here, so the first push is checked too. A search that
    // halves the push range depends on this rising order.
    double previous = -200.0;
    for (float push : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f})
    {
        settings.push = push;
        const double loudness = renderLoudness (job, settings, scratch);
        EXPECT_GT (loudness, previous) << push;
        previous = loudness;
    }
}

} // namespace
} // namespace aurvel
