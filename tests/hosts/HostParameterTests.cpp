// The parameter list, defaults and value texts a VST3 host shows for the plug-in.

#include "HostedAurvel.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{

// What a host shows for one parameter that nobody has touched. The label is the unit, kept apart
// from the value text and empty for the choices.
struct ParameterRow
{
    const char* name;
    const char* defaultText;
    const char* label;
};

// In the order hosts list them.
const ParameterRow parameterRows[] = {
    {"Push", "100", "%"},
    {"EQ Low", "0.0", "dB"},
    {"EQ Low-Mid", "0.0", "dB"},
    {"EQ Mid", "0.0", "dB"},
    {"EQ Presence", "0.0", "dB"},
    {"EQ Air", "0.0", "dB"},
    {"Punch", "0", "%"},
    {"Glue", "Dynamic", ""},
    {"Width Low", "0", "%"},
    {"Width Low-Mid", "100", "%"},
    {"Width High-Mid", "100", "%"},
    {"Width High", "100", "%"},
    {"Ceiling", "-1.0", "dB"},
    {"Drive", "0", "%"},
    {"Limiter", "True Peak", ""},
    {"Mix", "100", "%"},
    {"Target", "Streaming -14", ""},
};
// Taken from the table, so the position of the wrapper's own parameters follows when a row is
// added. With 17 rows they sit at indices 17 and 18.
constexpr int numOwnParameters = (int) std::size (parameterRows);

TEST (HostParameters, SeventeenInOrderThenTheWrappersBypassAndProgram)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    const auto& list = instance->getParameters();
    // Fatal, because the lines below index the list up to numOwnParameters + 1.
    ASSERT_EQ (list.size(), numOwnParameters + 2);
    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_EQ (list[i]->getName (1024), juce::String (parameterRows[i].name)) << "parameter " << i;

    EXPECT_EQ (list[numOwnParameters]->getName (1024), "Bypass");
    EXPECT_EQ (list[numOwnParameters + 1]->getName (1024), "Program");

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Bypass has to be the very object in the list, not merely one of the same name, so that both
    // ways of reaching it change one value.
    EXPECT_EQ (bypass, list[numOwnParameters]);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST (HostParameters, DefaultsShowTheFrameworksTextsAndLabels)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    for (const auto& row : parameterRows)
    {
        auto* p = hosted::findParameter (*instance, row.name);
        ASSERT_NE (p, nullptr) << row.name;
        // The instance is new, so its current value and its default must give the same text. The
        // next check goes through the default, which also catches an instance that starts
        // somewhere else.
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (row.defaultText)) << row.name;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), juce::String (row.defaultText)) << row.name;
        EXPECT_EQ (p->getLabel(), juce::String (row.label)) << row.name;
    }
}

TEST (HostParameters, CeilingAndPushShowValueAndUnitSeparately)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    auto* ceiling = hosted::findParameter (*instance, "Ceiling");
    auto* push = hosted::findParameter (*instance, "Push");
    ASSERT_NE (ceiling, nullptr);
    ASSERT_NE (push, nullptr);

    // The value text carries no unit of its own; otherwise a host that appends the label would
    // show it twice.
    EXPECT_EQ (ceiling->getText (ceiling->getValue(), 1024) + " " + ceiling->getLabel(), "-1.0 dB");
    // getText() takes a normalised value, so 0 and 1 are the two ends of the range: -3.0 to 0.0 dB
    // here and 0 to 200 % for Push.
    EXPECT_EQ (ceiling->getText (0.0f, 1024), "-3.0");
    EXPECT_EQ (ceiling->getText (1.0f, 1024), "0.0");
    EXPECT_EQ (push->getText (push->getValue(), 1024) + " " + push->getLabel(), "100 %");
    EXPECT_EQ (push->getText (0.0f, 1024), "0");
    EXPECT_EQ (push->getText (1.0f, 1024), "200");
}

// Text as a user would type it into the host, and the text the host shows for the resulting value.
struct TypedValue
{
    const char* parameter;
    const char* typed;
    const char* shown;
};

// The rows cover a unit typed after the number, values beyond the range and rounding. -7 stops at
// the Ceiling's lowest value of -3.0, and 1.26 is shown as 1.3. 150 becomes 100 for Width Low but
// stays 150 for Width High, whose range reaches further. Choices are typed by name.
const TypedValue typedValues[] = {
    {"Ceiling", "-2.5", "-2.5"},
    {"Ceiling", "-2.5 dB", "-2.5"},
    {"Ceiling", "-7", "-3.0"},
    {"EQ Air", "1.26", "1.3"},
    {"EQ Low", "-6", "-6.0"},
    {"Push", "150", "150"},
    {"Push", "33.4", "33"},
    {"Punch", "-40", "-40"},
    {"Width Low", "150", "100"},
    {"Width High", "150", "150"},
    {"Mix", "0", "0"},
    {"Glue", "Tight", "Tight"},
    {"Glue", "Off", "Off"},
    {"Limiter", "Peak", "Peak"},
    {"Target", "Rap -8", "Rap -8"},
    {"Target", "Loud -11", "Loud -11"},
};

TEST (HostParameters, TypedTextIsReadBackAsTheParametersValue)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    for (const auto& row : typedValues)
    {
        auto* p = hosted::findParameter (*instance, row.parameter);
        ASSERT_NE (p, nullptr) << row.parameter;
        // Goes from text to a normalised value and back without setting the parameter, so the rows
        // cannot affect each other.
        EXPECT_EQ (p->getText (p->getValueForText (row.typed), 1024), juce::String (row.shown))
            << row.parameter << " typed as \"" << row.typed << "\"";
    }
}

TEST (HostParameters, ChoicesHaveOneStepPerEntry)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    // The number of entries in each choice. A wrong count would make a host divide the range
    // wrongly: with 4 steps the values lie at 0, 1/3, 2/3 and 1.
    const std::pair<const char*, int> choices[] = {{"Glue", 4}, {"Limiter", 2}, {"Target", 3}};
    for (const auto& [name, count] : choices)
    {
        auto* p = hosted::findParameter (*instance, name);
        ASSERT_NE (p, nullptr) << name;
        // Checked as well as the count, because a host may use this flag to decide between a
        // stepped control and a continuous one.
        EXPECT_TRUE (p->isDiscrete()) << name;
        EXPECT_EQ (p->getNumSteps(), count) << name;
    }
}

} // namespace
} // namespace aurvel
