// The built-in presets as a VST3 host's program list, and what choosing one does.

#include "HostedAurvel.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{

// The position in this array is the program number the host uses, so the order is part of the
// check: "RAP LOUD" is program 4, and the numbers in programRows count the same way.
const char* const programNames[] = {"DEFAULT", "STREAMING", "GENTLE", "LOUD",       "RAP LOUD",
                                    "MAX",     "PUNCHY",    "WARM",   "BRIGHT AIR", "WIDE"};

TEST (HostPrograms, TenBuiltInPresetsInOrder)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    // A mismatch ends the test here, because the loop below runs to the instance's own count and
    // would otherwise index past the end of programNames.
    ASSERT_EQ (instance->getNumPrograms(), (int) std::size (programNames));
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_EQ (instance->getProgramName (i), juce::String (programNames[i])) << "program " << i;
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

struct ProgramRow
{
    int program;
    std::vector<std::pair<const char*, const char*>> shown; // every parameter that differs from its default
};

// The first pair of each row is the one the test waits for, so a row needs at least one pair.
const ProgramRow programRows[] = {
    {4, {{"Push", "170"}, {"Glue", "Tight"}, {"Drive", "20"}}},
    {7, {{"Push", "100"}, {"EQ Low", "1.5"}, {"EQ Air", "-1.0"}}},
    {9, {{"Push", "100"}, {"Width Low-Mid", "115"}, {"Width High-Mid", "125"}, {"Width High", "130"}}},
    {1, {{"Push", "50"}}},
};

TEST (HostPrograms, ChoosingAProgramAppliesItsRowAndLeavesTheRestAtDefaults)
{
    for (const auto& row : programRows)
    {
        auto instance = hosted::createInstance();
        ASSERT_TRUE (instance);

        // Start away from the row so that its values must arrive; the target is kept by every program.
        auto* target = hosted::findParameter (*instance, "Target");
        auto* mix = hosted::findParameter (*instance, "Mix");
        ASSERT_NE (target, nullptr);
        ASSERT_NE (mix, nullptr);
        hosted::setPlainValue (*target, "Rap -8");
        // No row names Mix, so its return from 40 to 100 shows that a program also resets what it
        // does not list.
        hosted::setPlainValue (*mix, "40");

        instance->setCurrentProgram (row.program);
        auto* first = hosted::findParameter (*instance, row.shown.front().first);
        ASSERT_NE (first, nullptr);
        // Both conditions are needed: Mix shows that the reset arrived, the first pair that the
        // row's own values did. A timeout is recorded without ending the test, so the loop below
        // still reports which parameters are wrong.
        EXPECT_TRUE (hosted::waitUntil (
            [&] {
                return mix->getCurrentValueAsText() == "100" &&
                       first->getCurrentValueAsText() == row.shown.front().second;
            }))
            << "program " << row.program << " did not reach the host";

        EXPECT_EQ (instance->getCurrentProgram(), row.program);
        for (auto* p : instance->getParameters())
        {
            const auto name = p->getName (1024);
            if (name == "Program" || name == "Bypass")
                continue;
            // The expected text starts as the parameter's own rendering of its default, or the
            // kept "Rap -8" for Target, and a matching pair of the row then replaces it. For
            // program 4, Glue must read "Tight" while Mix must read its default.
            juce::String expected = name == "Target" ? "Rap -8" : p->getText (p->getDefaultValue(), 1024);
            for (const auto& [n, text] : row.shown)
                if (name == n)
                    expected = text;
            EXPECT_EQ (p->getCurrentValueAsText(), expected) << "program " << row.program << ", " << name;
        }
    }
}

} // namespace
} // namespace aurvel
