// measure: the gated loudness, the loudest short-term loudness, the sample peak and the true peak
// of known signals, directly and through the command.

#include "CliTestSupport.h"

#include <LevelMeasurement.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;

// A figure left empty is not checked: the case is about the others.
struct MeasureCase
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    std::optional<double> integratedLufs, maxShortTermLufs, samplePeakDb, truePeakDb;
    double tolerance;
};

juce::AudioBuffer<float> leftOnly (juce::AudioBuffer<float> buffer)
{
    buffer.clear (1, 0, buffer.getNumSamples());
    return buffer;
}

// Four seconds at 0.1 with 3.5 s at full scale in the middle: only the short-term figure sees the loud part alone.
juce::AudioBuffer<float> loudBurst()
{
    auto buffer = makeSine (2, (int) (10.0 * rate), rate, 997.0, 1.0);
    buffer.applyGain (0, (int) (3.5 * rate), 0.1f);
    buffer.applyGain ((int) (7.0 * rate), (int) (3.0 * rate), 0.1f);
    return buffer;
}

const double quarterPi = juce::MathConstants<double>::pi / 4.0;

juce::AudioBuffer<float> silence()
{
    juce::AudioBuffer<float> buffer (2, (int) rate);
    buffer.clear();
    return buffer;
}

const MeasureCase measureCases[] = {
    {"fullScale997BothChannels", [] { return makeSine (2, (int) (4 * rate), rate, 997.0, 1.0); }, -0.26, -0.26, 0.0,
     0.0, 0.05},
    {"fullScale997OneChannel", [] { return leftOnly (makeSine (2, (int) (4 * rate), rate, 997.0, 1.0)); }, -3.27, -3.27,
     0.0, 0.0, 0.05},
    {"tenthScale997", [] { return makeSine (2, (int) (4 * rate), rate, 997.0, 0.1); }, -20.26, -20.26, -20.0, -20.0,
     0.05},
    // Samples at +-0.707 of a full-scale sine: the peaks between them are 3 dB above every sample.
    {"quarterRateAt45Degrees", [] { return makeSine (2, (int) (4 * rate), rate, rate / 4.0, 1.0, quarterPi); },
     std::nullopt, std::nullopt, -3.01, 0.0, 0.1},
    {"silence", silence, -120.0, -120.0, -120.0, -120.0, 0.0},
};

class MeasureLevels : public ::testing::TestWithParam<MeasureCase>
{
};

TEST_P (MeasureLevels, GiveTheKnownFigures)
{
    const auto& c = GetParam();
    const auto figures = measureLevels (c.make(), rate);

    if (c.integratedLufs)
        EXPECT_NEAR (figures.integratedLufs, *c.integratedLufs, c.tolerance);
    if (c.maxShortTermLufs)
        EXPECT_NEAR (figures.maxShortTermLufs, *c.maxShortTermLufs, c.tolerance);
    if (c.samplePeakDb)
        EXPECT_NEAR (figures.samplePeakDb, *c.samplePeakDb, c.tolerance);
    if (c.truePeakDb)
        EXPECT_NEAR (figures.truePeakDb, *c.truePeakDb, c.tolerance);
    EXPECT_GE (figures.truePeakDb, figures.samplePeakDb);
}

INSTANTIATE_TEST_SUITE_P (Cases, MeasureLevels, ::testing::ValuesIn (measureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (MeasureLevels, QuietPassagesCountInShortTermButNotInTheGatedFigure)
{
    const auto figures = measureLevels (loudBurst(), rate);
    // The quiet sine (-20.26) sits more than 10 LU under the loud part, so the relative gate drops it and only
    // the 400 ms blocks straddling the edges pull the figure down; an ungated mean would read about -4.7.
    EXPECT_NEAR (figures.integratedLufs, -0.26, 0.5);
    // A 3 s window fits inside the loud 3.5 s, so the loudest window is the loud part alone.
    EXPECT_NEAR (figures.maxShortTermLufs, -0.26, 0.05);
    EXPECT_NEAR (figures.samplePeakDb, 0.0, 0.01);
}

TEST (MeasureCommand, PrintsTheFiguresAsJson)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("sine.wav");
    writeWav (in, makeSine (2, (int) (4 * rate), rate, rate / 4.0, 1.0, quarterPi), rate);

    const auto result = runCli ({"measure", path (in), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto json = result.json();
    EXPECT_NEAR ((double) json["samplePeakDb"], -3.01, 0.01);
    EXPECT_NEAR ((double) json["truePeakDb"] - (double) json["samplePeakDb"], 3.0, 0.1);
    EXPECT_TRUE (json["integratedLufs"].isDouble());
    EXPECT_TRUE (json["maxShortTermLufs"].isDouble());
    EXPECT_EQ ((double) json["sampleRate"], rate);
    EXPECT_EQ ((int) json["channels"], 2);

    const auto text = runCli ({"measure", path (in)});
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find ("dBTP"), std::string::npos) << text.out;
}

} // namespace
} // namespace aurvel::cli::test
