// The processor frame: a fresh instance, the seventeen parameters hosts see, layouts and the target.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

// One row of the table that the tests compare with the processor. A row's position is the
// parameter's index, so reordering rows or parameters breaks the host-order test even if all
// values still match.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // Plain units, not the 0 to 1 scale hosts use. A choice runs from 0 to its last index in steps
    // of 1, so four texts give a maximum of 3.
    float minimum, maximum, step, defaultValue;
    const char* labelOrChoices; // a float's label, or a choice's texts joined by '|'
    // Decides which JUCE parameter class is expected and how labelOrChoices is read.
    bool isChoice;
};

// What hosts list, in the order they list it.
const ExpectedParameter expectedParameters[] = {
    {"push", "Push", 0, 200, 1, 100, "%", false},
    {"low", "EQ Low", -6, 6, 0.1f, 0, "dB", false},
    {"lowmid", "EQ Low-Mid", -6, 6, 0.1f, 0, "dB", false},
    {"mid", "EQ Mid", -6, 6, 0.1f, 0, "dB", false},
    {"presence", "EQ Presence", -6, 6, 0.1f, 0, "dB", false},
    {"air", "EQ Air", -6, 6, 0.1f, 0, "dB", false},
    {"punch", "Punch", -100, 100, 1, 0, "%", false},
    {"glue", "Glue", 0, 3, 1, 2, "Off|Light|Dynamic|Tight", true},
    {"wlow", "Width Low", 0, 100, 1, 0, "%", false},
    {"wlowmid", "Width Low-Mid", 0, 150, 1, 100, "%", false},
    {"whimid", "Width High-Mid", 0, 150, 1, 100, "%", false},
    {"whigh", "Width High", 0, 150, 1, 100, "%", false},
    {"ceiling", "Ceiling", -3, 0, 0.1f, -1, "dB", false},
    {"drive", "Drive", 0, 100, 1, 0, "%", false},
    {"limit", "Limiter", 0, 1, 1, 0, "True Peak|Peak", true},
    {"mix", "Mix", 0, 100, 1, 100, "%", false},
    {"target", "Target", 0, 2, 1, 0, "Streaming -14|Loud -11|Rap -8", true},
};

TEST (ProcessorFrame, AFreshInstanceIsTheUnmodifiedDefaultPreset)
{
    AurvelProcessor processor;

    EXPECT_EQ (processor.getName(), "Aurvel");
    EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getTabLocks(), 0);
    // A new instance has to count as its own preset, or hosts and users would see a modified mark
    // before anything was touched.
    EXPECT_FALSE (processor.isModifiedSincePreset());
    EXPECT_EQ (processor.getHearMode(), Processed);
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (raw (processor, i), expectedParameters[i].defaultValue) << parameterIds[(size_t) i];

    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorFrame, HostsSeeTheSeventeenParametersInIndexOrder)
{
    AurvelProcessor processor;
    const auto& list = processor.getParameters();
    // An assertion, because the loop below indexes the list and the table up to numParameters.
    ASSERT_EQ (list.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        // The processor's list holds the base parameter type, which has no id or range, so a cast
        // is needed before those can be checked.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, expected.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // 100 is the longest name the caller accepts, well above the names here, so nothing is
        // cut.
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (juce::String (parameterIds[(size_t) i]), expected.id);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // A skew of 1 is a straight line: halfway along a host's control is the middle of the
        // range.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // JUCE keeps the default on the 0 to 1 scale. For ceiling, -1 in -3..0 is about 0.667, and
        // converting it back must give -1.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);

        if (expected.isChoice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr);
            // Joining the texts checks their wording, number and order in one comparison. Order
            // matters, since the stored value is an index.
            EXPECT_EQ (choice->choices.joinIntoString ("|"), expected.labelOrChoices);
        }
        else
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
            EXPECT_EQ (ranged->getLabel(), expected.labelOrChoices);
        }
    }
}

TEST (ProcessorFrame, ValueTextsUseTheStepsDecimalsAndTheChoiceTexts)
{
    AurvelProcessor processor;
    const auto& list = processor.getParameters();

    // A step of 0.1 shows one decimal and a step of 1 shows none; a choice shows the text at its
    // index, so glue's default 2 reads "Dynamic".
    EXPECT_EQ (list[pCeiling]->getCurrentValueAsText(), "-1.0");
    EXPECT_EQ (list[pPush]->getCurrentValueAsText(), "100");
    EXPECT_EQ (list[pGlue]->getCurrentValueAsText(), "Dynamic");
    EXPECT_EQ (list[pTarget]->getCurrentValueAsText(), "Streaming -14");

    // Typed text goes back through the same texts.
    auto* glue = list[pGlue];
    // The parsed value is on the 0 to 1 scale that the setter expects: "Tight" is index 3 of 0..3,
    // hence 1.0, and comes back as raw 3.
    glue->setValueNotifyingHost (glue->getValueForText ("Tight"));
    EXPECT_EQ (raw (processor, pGlue), 3.0f);
    auto* ceiling = list[pCeiling];
    ceiling->setValueNotifyingHost (ceiling->getValueForText ("-2.5"));
    EXPECT_FLOAT_EQ (raw (processor, pCeiling), -2.5f);
}

TEST (ProcessorFrame, OnlyTheLowWidthStopsAtOneHundredPercent)
{
    AurvelProcessor processor;
    // The same 150 goes to all four widths, so the one that ends at 100 was stopped by its own
    // range.
    for (const auto index : {pWidthLow, pWidthLowMid, pWidthHighMid, pWidthHigh})
        setRaw (processor, index, 150.0f);

    EXPECT_EQ (raw (processor, pWidthLow), 100.0f);
    EXPECT_EQ (raw (processor, pWidthLowMid), 150.0f);
    EXPECT_EQ (raw (processor, pWidthHighMid), 150.0f);
    EXPECT_EQ (raw (processor, pWidthHigh), 150.0f);
}

TEST (ProcessorFrame, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* what;
        Set input; // a disabled set stands for no input bus at all
        Set output;
        bool accepted;
    };
    const LayoutCase cases[] = {
        {"stereo in, stereo out", Set::stereo(), Set::stereo(), true},
        {"mono in, mono out", Set::mono(), Set::mono(), true},
        {"mono in, stereo out", Set::mono(), Set::stereo(), false},
        {"stereo in, mono out", Set::stereo(), Set::mono(), false},
        {"no input, stereo out", Set::disabled(), Set::stereo(), false},
        {"5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), false},
        {"quadraphonic both ways", Set::quadraphonic(), Set::quadraphonic(), false},
    };

    // One processor serves all rows, because the query below only asks about a layout and does not
    // apply it.
    AurvelProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // For a disabled set no bus is added, so the layout has an empty input list and not an
        // input bus with zero channels.
        if (!c.input.isDisabled())
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorFrame, TheTargetChoicesAreMinus14Minus11AndMinus8Lufs)
{
    AurvelProcessor processor;
    const double expected[] = {-14.0, -11.0, -8.0};
    for (int choice = 0; choice < 3; ++choice)
    {
        // A choice is set by its index as a float, and the loudness has to follow at once: index 1
        // reads -11.
        setRaw (processor, pTarget, (float) choice);
        EXPECT_EQ (processor.getTargetLufs(), expected[choice]) << "choice " << choice;
    }
}

} // namespace
} // namespace aurvel
