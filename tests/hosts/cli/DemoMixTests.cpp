// The demo mix stands in for a raw song: about -20 LUFS, stereo chords over a centred low end, and the
// same samples every time; rendered at the default preset it must come out louder and under the ceiling.

#include "CliTestSupport.h"

#include <DemoMix.h>
#include <LevelMeasurement.h>
#include <LoudnessMeasurement.h>

#include <Filters.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Energy of (left - right) over energy of (left + right) after two passes of the given filter, in dB.
double sideToMidDb (const juce::AudioBuffer<float>& mix, const BiquadCoefficients& filter)
{
    BiquadState l1, l2, r1, r2;
    double side = 1e-20, mid = 1e-20;
    for (int i = 0; i < mix.getNumSamples(); ++i)
    {
        const double a = processBiquad (filter, l2, processBiquad (filter, l1, mix.getSample (0, i)));
        const double b = processBiquad (filter, r2, processBiquad (filter, r1, mix.getSample (1, i)));
        side += (a - b) * (a - b);
        mid += (a + b) * (a + b);
    }
    return 10.0 * std::log10 (side / mid);
}

TEST (DemoMix, IsARawStereoMixAtMinus20Lufs)
{
    constexpr double rate = 48000.0;
    const auto mix = synthesizeDemoMix (rate, 20.0);
    ASSERT_EQ (mix.getNumChannels(), 2);
    EXPECT_EQ (mix.getNumSamples(), 20 * 48000);

    const auto figures = measureLevels (mix, rate);
    EXPECT_NEAR (figures.integratedLufs, -20.0, 0.05);
    EXPECT_LT (figures.truePeakDb, -3.0) << "a raw mix leaves headroom";

    // Below 120 Hz the kick and bass are the same in both channels; above it the chords spread.
    EXPECT_LT (sideToMidDb (mix, designButterworth (ButterworthKind::lowPass, 100.0, rate)), -40.0);
    EXPECT_GT (sideToMidDb (mix, designButterworth (ButterworthKind::highPass, 300.0, rate)), -15.0);

    // Most of the energy sits in the low end, as in a real mix with a kick and a bass.
    const auto low = designButterworth (ButterworthKind::lowPass, 120.0, rate);
    juce::AudioBuffer<float> lowOnly (mix);
    for (int c = 0; c < 2; ++c)
    {
        BiquadState s;
        for (int i = 0; i < lowOnly.getNumSamples(); ++i)
            lowOnly.setSample (c, i, (float) processBiquad (low, s, lowOnly.getSample (c, i)));
    }
    EXPECT_GT (measureIntegratedLoudness (lowOnly, rate), -30.0);
}

TEST (DemoMix, CommandWritesTheSameFileEveryTime)
{
    ScratchFolder scratch;
    const auto first = scratch.file ("first.wav");
    const auto second = scratch.file ("second.wav");

    for (const auto& file : {first, second})
    {
        const auto result = runCli ({"demo-mix", path (file), "--rate", "44100", "--seconds", "5"});
        ASSERT_EQ (result.exitCode, 0) << result.err;
    }

    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    EXPECT_GT (a.getSize(), 44100u * 5 * 2 * 3);
    EXPECT_TRUE (a == b);

    const auto decoded = readAudio (first);
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    EXPECT_EQ (decoded.bitsPerSample, 24u);
    EXPECT_EQ (decoded.samples.getNumSamples(), 5 * 44100);
}

// The whole path a user takes: the demo mix through the default preset.
TEST (DemoMix, DefaultPresetMakesItLouderAndKeepsTheCeiling)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("demo.wav");
    const auto out = scratch.file ("demo-aurvel.wav");
    ASSERT_EQ (runCli ({"demo-mix", path (in), "--seconds", "12"}).exitCode, 0);

    const auto result = runCli ({"render", path (in), path (out), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();

    EXPECT_NEAR ((double) json["inputLufs"], -20.0, 0.1);
    EXPECT_GT ((double) json["outputLufs"], (double) json["inputLufs"] + 6.0);
    EXPECT_LE ((double) json["outputTruePeakDb"], -1.0 + 0.02) << "the true-peak limiter holds the -1 dB ceiling";
    EXPECT_GT ((double) json["maxLimiterReductionDb"], 0.5) << "at push 100 a raw mix drives the limiter";

    // The figures in the report describe the file that was written.
    const auto written = readAudio (out);
    EXPECT_NEAR (measureIntegratedLoudness (written.samples, written.sampleRate), (double) json["outputLufs"], 0.02);
}

} // namespace
} // namespace aurvel::cli::test
