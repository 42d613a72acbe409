// Audio at every common rate and block size, in blocks that change length within one run, and
// long silence after loud audio: never a NaN, an infinity or a subnormal, and in true-peak mode
// never an 8x-interpolated point over the ceiling.

#include "AudioGrid.h"
#include "BatteryHost.h"
#include "BatterySignals.h"
#include "OutputScan.h"
#include "ReferenceTruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace aurvel::battery
{
namespace
{

// References keep the array type, so range-for and std::size still work on the shared grid.
const auto& sampleRates = gridSampleRates;
const auto& blockSizes = gridBlockSizes;

// The reading in the test and the plug-in's own detector are different interpolators.
constexpr double truePeakToleranceDb = 0.05;

struct Setting
{
    // The parameter's name and its value as display text, which apply has the plug-in parse
    // itself.
    const char* parameter;
    const char* text;
};

// One kind of input with the settings it runs under. ceilingDb must repeat the "Ceiling" text in
// settings as a number, because judge measures against it and does not ask the plug-in.
struct Stimulus
{
    const char* what;
    std::vector<Setting> settings;
    float ceilingDb;
    void (*fill) (juce::AudioBuffer<float>&, double sampleRate, std::uint32_t seed);
};

void bandLimitedNoise (juce::AudioBuffer<float>& buffer, double sampleRate, std::uint32_t seed)
{
    fillBandLimitedNoise (buffer, sampleRate, 1.0f, seed);
}

void square (juce::AudioBuffer<float>& buffer, double sampleRate, std::uint32_t seed)
{
    // The seed picks one of seven pitches from 100 to 322 Hz; seed 9 leaves 2, which gives 174 Hz.
    fillSquare (buffer, sampleRate, 100.0 + 37.0 * (seed % 7));
}

const std::vector<Setting> defaults = {
    {"Push", "100"}, {"Drive", "0"}, {"Ceiling", "-1.0"}, {"Limiter", "True Peak"}, {"Mix", "100"},
};
const std::vector<Setting> hottest = {
    {"Push", "200"}, {"Drive", "100"}, {"Ceiling", "0.0"}, {"Limiter", "True Peak"}, {"Mix", "100"},
};

const Stimulus stimuli[] = {
    {"band-limited full-scale noise at the defaults", defaults, -1.0f, bandLimitedNoise},
    {"full-scale square at PUSH 200 %, DRIVE 100 %, ceiling 0 dB", hottest, 0.0f, square},
};

// Returns void because ASSERT_NE needs it. A missing parameter fails the test but only leaves this
// function, so the caller carries on with the remaining settings unapplied.
void apply (juce::AudioPluginInstance& instance, const std::vector<Setting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = findParameter (instance, setting.parameter);
        ASSERT_NE (parameter, nullptr) << setting.parameter;
        parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
    }
}

std::string where (const char* what, double sampleRate, int blockSize)
{
    std::ostringstream text;
    text << what << " at " << sampleRate << " Hz in blocks of " << blockSize;
    return text.str();
}

// The output's problems, or an empty text.
std::string judge (const juce::AudioBuffer<float>& output, float ceilingDb, bool truePeakMode)
{
    std::ostringstream problems;
    const auto scan = scanOutput (output);
    if (!scan.clean())
        problems << scan.describe() << "; ";
    if (truePeakMode)
    {
        const auto reading = readTruePeak (output);
        // The -200 dB floor keeps a silent output finite, and it passes. With a -1 dB ceiling, a
        // peak of 0.9 is about -0.92 dB, so 0.08 dB over, and is reported.
        const double overDb = juce::Decibels::gainToDecibels ((double) reading.peak, -200.0) - ceilingDb;
        if (overDb > truePeakToleranceDb)
            problems << "true peak " << overDb << " dB over the ceiling at channel " << reading.channel << ", sample "
                     << reading.sample << " + " << reading.phase << "/8; ";
    }
    return problems.str();
}

class Audio : public testing::TestWithParam<Format>
{
};

TEST_P (Audio, EveryRateAndBlockSizeStaysFiniteNormalAndUnderTheCeiling)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    // Counts up through all 126 runs, so neighbouring runs get different noise or a different
    // pitch, while each repeat of the test gets the same input.
    std::uint32_t seed = 1;
    for (const auto& stimulus : stimuli)
        for (double rate : sampleRates)
            for (int blockSize : blockSizes)
            {
                // One instance serves the whole grid, so each run also checks that it can be set
                // up again after a different rate and block size.
                apply (*plugin, stimulus.settings);
                prepare (*plugin, rate, blockSize);
                juce::AudioBuffer<float> buffer (2, (int) (0.25 * rate));
                stimulus.fill (buffer, rate, seed++);
                processInBlocks (*plugin, buffer, blockSize);
                const auto problems = judge (buffer, stimulus.ceilingDb, true);
                EXPECT_TRUE (problems.empty()) << where (stimulus.what, rate, blockSize) << ": " << problems;
                plugin->releaseResources();
            }
}

TEST_P (Audio, BlockSizesThatChangeWithinOneRunStayFiniteNormalAndUnderTheCeiling)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    // The fixed seed makes the block lengths repeatable. The generator is shared by all runs
    // below, so adding or removing one shifts the lengths of those after it.
    std::mt19937 random (77u);
    // Mostly tiny and odd lengths, which cut through every internal 32-sample step, plus empty blocks.
    auto nextBlock = [&random]
    {
        const int kind = (int) (random() % 3);
        // Lengths of 0 to 4, the only kind that yields empty blocks; the other two start at 1.
        if (kind == 0)
            return (int) (random() % 5);
        if (kind == 1)
            return 1 + (int) (random() % 600);
        // Reaches 4096 at most, the block size given to prepare below; the two must change
        // together.
        return 1 + (int) (random() % 4096);
    };

    for (const auto& stimulus : stimuli)
        for (double rate : sampleRates)
        {
            apply (*plugin, stimulus.settings);
            prepare (*plugin, rate, 4096);
            juce::AudioBuffer<float> buffer (2, (int) (0.5 * rate));
            // The rate doubles as the seed, so at 44100 Hz the square runs at 100 Hz and at 48000
            // Hz at 137 Hz.
            stimulus.fill (buffer, rate, (std::uint32_t) rate);
            processInBlocks (*plugin, buffer, nextBlock);
            const auto problems = judge (buffer, stimulus.ceilingDb, true);
            // The -1 stands for no fixed block size in the failure text.
            EXPECT_TRUE (problems.empty()) << where (stimulus.what, rate, -1) << " (varying): " << problems;
        }
}

TEST_P (Audio, LongSilenceAfterLoudAudioStaysFiniteNormalAndDiesAway)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    for (const auto& settings : {defaults, hottest})
        for (size_t r = 0; r < std::size (sampleRates); ++r)
        {
            const double rate = sampleRates[r];
            // Pairs each rate with one block size instead of running the full grid; the steps of
            // three give 64, 1024 and 2 in turn.
            const int blockSize = blockSizes[(r * 3 + 4) % std::size (blockSizes)];
            apply (*plugin, settings);
            prepare (*plugin, rate, blockSize);

            const int loud = (int) (0.25 * rate);
            juce::AudioBuffer<float> buffer (2, loud + (int) (3.0 * rate));
            juce::AudioBuffer<float> burst (2, loud);
            fillNoise (burst, 1.0f, (std::uint32_t) r);
            // A new AudioBuffer holds undefined samples, so it is cleared before the burst goes
            // in; otherwise the silence would not be silent.
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, burst, c, 0, loud);
            processInBlocks (*plugin, buffer, blockSize);

            // The peak is not judged here, so the 0.0 ceiling has no effect; only the scan for bad
            // samples counts.
            const auto problems = judge (buffer, 0.0f, false);
            EXPECT_TRUE (problems.empty())
                << where ("loud noise, then 3 s of silence,", rate, blockSize) << ": " << problems;
            // The tail begins 2.5 s after the burst ends, which is the time the plug-in has to
            // fall below 1e-4, or -80 dB.
            const int tail = (int) (0.5 * rate);
            const float tailPeak = buffer.getMagnitude (buffer.getNumSamples() - tail, tail);
            EXPECT_LT (tailPeak, 1e-4f) << where ("the last 0.5 s of silence", rate, blockSize)
                                        << " still carries signal";
            plugin->releaseResources();
        }
}

// Runs each test above once per plug-in format.
INSTANTIATE_TEST_SUITE_P (Formats, Audio, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
