// Parameters set to random values, and their texts read back: what a host shows for a value
// must bring back the same value, within one step of the parameter.

#include "BatteryHost.h"
#include "BatterySignals.h"
#include "OutputScan.h"

#include <gtest/gtest.h>

#include <random>

namespace aurvel::battery
{
namespace
{

class ParameterFuzz : public testing::TestWithParam<Format>
{
};

TEST_P (ParameterFuzz, RandomValuesForEveryParameterKeepTheOutputFiniteAndNormal)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    prepare (*plugin, 44100.0, 256);
    // The fixed seed makes every run draw the same values, so a failing round can be reproduced.
    std::mt19937 random (8u);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);

    for (int round = 0; round < 200; ++round)
    {
        // This covers all hosted parameters, including those the wrappers add, not just the
        // product's own.
        for (auto* parameter : plugin->getParameters())
            parameter->setValueNotifyingHost (anyValue (random));
        // The buffer is processed in place, so it needs fresh noise each round or the last output
        // would be fed back in.
        fillNoise (buffer, 0.9f, (std::uint32_t) round);
        processInBlocks (*plugin, buffer, 256);
        const auto scan = scanOutput (buffer);
        // Stops at the first bad round, as the instance keeps its state and later rounds could
        // merely repeat the failure.
        ASSERT_TRUE (scan.clean()) << "round " << round << ": " << scan.describe();
    }
}

TEST_P (ParameterFuzz, TextOfARandomValueReadsBackToTheSameValueWithinAStep)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    std::mt19937 random (9u);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

    for (auto* parameter : productParameters (*plugin))
    {
        const auto name = parameter->getName (1024).toStdString();
        const float step = normalisedStepOf (*parameter);
        // The step is the tolerance below, so zero would demand an exact round trip.
        ASSERT_GT (step, 0.0f) << name << " has no known step";
        int failures = 0;
        // Three failures are enough to show a broken parameter; the loop then moves on to the next
        // one instead of flooding the report.
        for (int round = 0; round < 60 && failures < 3; ++round)
        {
            // The first two rounds pin the ends of the range, 0 and 1, which random draws would
            // hardly hit; up to 58 random values follow.
            const float value = round == 0 ? 0.0f : round == 1 ? 1.0f : anyValue (random);
            const auto text = parameter->getText (value, 1024);
            const float back = parameter->getValueForText (text);
            // The extra 0.1 % absorbs float rounding when the value lands a full step away: a step
            // of 0.01 allows 0.01001.
            if (std::abs (back - value) > step * 1.001f)
            {
                ++failures;
                ADD_FAILURE() << name << ": value " << value << " shows as '" << text << "', which reads back as "
                              << back << " (" << parameter->getText (back, 1024) << "); one step is " << step;
            }
            // A choice's text is its label, so reading it back and showing it again gives the same label.
            if (parameter->isDiscrete())
                EXPECT_EQ (parameter->getText (back, 1024), text) << name << " at " << value;
        }
    }
}

TEST_P (ParameterFuzz, HostVisibleValueTextsFollowTheParameter)
{
    auto plugin = openPlugin (GetParam());
    ASSERT_TRUE (plugin);
    std::mt19937 random (10u);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

    for (auto* parameter : productParameters (*plugin))
    {
        const auto name = parameter->getName (1024).toStdString();
        for (int round = 0; round < 10; ++round)
        {
            const float value = anyValue (random);
            parameter->setValueNotifyingHost (value);
            // Compares with the text of the value the parameter now holds, not the one requested,
            // because a stepped parameter may have snapped to a neighbour. The next check bounds
            // that shift to one step.
            EXPECT_EQ (parameter->getCurrentValueAsText(), parameter->getText (parameter->getValue(), 1024)) << name;
            EXPECT_NEAR (parameter->getValue(), value, normalisedStepOf (*parameter)) << name;
        }
        // Back to the default, so that each parameter is tested with the earlier ones at rest.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ParameterFuzz, testing::Values (Format::vst3, Format::lv2), formatTestName);

} // namespace
} // namespace aurvel::battery
