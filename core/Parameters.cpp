#include "Parameters.h"

namespace aurvel
{

const std::array<ParameterDefinition, numParameters>& parameterTable()
{
    static const std::array<ParameterDefinition, numParameters> table { {
        { "push", "Push", false, 0.0f, 200.0f, 1.0f, 100.0f, "%", {} },
        { "low", "EQ Low", false, -6.0f, 6.0f, 0.1f, 0.0f, "dB", {} },
        { "lowmid", "EQ Low-Mid", false, -6.0f, 6.0f, 0.1f, 0.0f, "dB", {} },
        { "mid", "EQ Mid", false, -6.0f, 6.0f, 0.1f, 0.0f, "dB", {} },
        { "presence", "EQ Presence", false, -6.0f, 6.0f, 0.1f, 0.0f, "dB", {} },
        { "air", "EQ Air", false, -6.0f, 6.0f, 0.1f, 0.0f, "dB", {} },
        { "punch", "Punch", false, -100.0f, 100.0f, 1.0f, 0.0f, "%", {} },
        { "glue", "Glue", true, 0.0f, 3.0f, 1.0f, 2.0f, "", { "Off", "Light", "Dynamic", "Tight" } },
        { "wlow", "Width Low", false, 0.0f, 100.0f, 1.0f, 0.0f, "%", {} },
        { "wlowmid", "Width Low-Mid", false, 0.0f, 150.0f, 1.0f, 100.0f, "%", {} },
        { "whimid", "Width High-Mid", false, 0.0f, 150.0f, 1.0f, 100.0f, "%", {} },
        { "whigh", "Width High", false, 0.0f, 150.0f, 1.0f, 100.0f, "%", {} },
        { "ceiling", "Ceiling", false, -3.0f, 0.0f, 0.1f, -1.0f, "dB", {} },
        { "drive", "Drive", false, 0.0f, 100.0f, 1.0f, 0.0f, "%", {} },
        { "limit", "Limiter", true, 0.0f, 1.0f, 1.0f, 0.0f, "", { "True Peak", "Peak" } },
        { "mix", "Mix", false, 0.0f, 100.0f, 1.0f, 100.0f, "%", {} },
        { "target", "Target", true, 0.0f, 2.0f, 1.0f, 0.0f, "", { "Streaming -14", "Loud -11", "Rap -8" } },
    } };
    return table;
}

const std::array<const char*, numParameters> parameterIds { "push", "low", "lowmid", "mid", "presence", "air",
                                                            "punch", "glue", "wlow", "wlowmid", "whimid", "whigh",
                                                            "ceiling", "drive", "limit", "mix", "target" };

int findParameterIndex (const juce::String& id)
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterIds[(size_t) i])
            return i;
    return -1;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : parameterTable())
    {
        const juce::ParameterID id { definition.id, 1 };

        if (definition.isChoice)
        {
            juce::StringArray choices;
            for (auto* c : definition.choices)
                choices.add (c);
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, definition.name, choices, (int) definition.defaultValue));
        }
        else
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id,
                definition.name,
                juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, 1.0f, false),
                definition.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (definition.label)));
        }
    }
    return layout;
}

int tabOwningParameter (int index) noexcept
{
    if (index >= pLow && index <= pAir)
        return tabEq;
    if (index == pPunch)
        return tabPunch;
    if (index == pGlue)
        return tabGlue;
    if (index >= pWidthLow && index <= pWidthHigh)
        return tabWidth;
    if (index >= pCeiling && index <= pMix)
        return tabLimit;
    return -1;
}

} // namespace aurvel
