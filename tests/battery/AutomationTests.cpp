// Every parameter the host sees, automated every 32 samples while loud noise plays: ramps end to
// end and random jumps, the wrappers' own bypass and program parameters included.

#include "BatteryHost.h"
#include "BatterySignals.h"
#include "OutputScan.h"

#include <gtest/gtest.h>

#include <random>

namespace aurvel::battery
{
namespace
{

constexpr int subBlock = 32;

class Automation : public testing::TestWithParam<Format>
{
};

TEST_P (Automation, EveryParameterMovedEvery32SamplesKeepsTheOutputFiniteNormalAndUnderFullScale)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    const double rate = 48000.0;
    prepare (*plugin, rate, subBlock);

    // Loud enough to drive every stage, quiet enough that the dry path alone stays under full scale.
    const int length = (int) (0.4 * rate);
    juce::AudioBuffer<float> noise (2, length);
    fillNoise (noise, 0.7f, 5u);
    juce::AudioBuffer<float> output (2, length);
    juce::MidiBuffer midi;
    std::mt19937 random (31u);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (1024);
        const float original = parameter->getValue();
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE (name.toStdString() + (pass == 0 ? ", ramped" : ", jumping at random"));
            output.makeCopyOf (noise, true);
            const int steps = length / subBlock;
            for (int step = 0; step < steps; ++step)
            {
                // The ramp goes up and back down once; the jumps land anywhere.
                const float phase = (float) step / (float) (steps - 1);
                const float value = pass == 0 ? 1.0f - std::abs (2.0f * phase - 1.0f) : anyValue (random);
                parameter->setValue (value);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, step * subBlock, subBlock);
                plugin->processBlock (block, midi);
                midi.clear();
            }
            const auto scan = scanOutput (output);
            EXPECT_TRUE (scan.clean()) << scan.describe();
            EXPECT_LE (scan.peak, 1.0f + 1e-6f) << "the output went over full scale";
        }
        parameter->setValue (original);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Automation, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
