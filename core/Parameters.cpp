/*
 * Turns the parameter table into the layout the parameter tree is built from, and looks up a
 * parameter's index by its identifier.
 */
#include "Parameters.h"

namespace aurvel
{

int findParameterIndex (const juce::String& id)
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterIds[(size_t) i])
            return i;
    // State loading relies on this to skip children whose id belongs to no parameter.
    return -1;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : parameterTable())
    {
        const juce::ParameterID id{definition.id, 1};

        if (definition.isChoice)
        {
            juce::StringArray choices;
            for (auto* c : definition.choices)
                choices.add (c);
            // The default is an entry's index held as a float: 1.0 selects the second choice.
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, definition.name, choices,
                                                                      (int) definition.defaultValue));
        }
        else
        {
            // A skew of 1.0 keeps the range linear.
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id, definition.name,
                juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, 1.0f, false),
                definition.defaultValue, juce::AudioParameterFloatAttributes().withLabel (definition.label)));
        }
    }
    return layout;
}

} // namespace aurvel
