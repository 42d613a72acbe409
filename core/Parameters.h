#pragma once

// The seventeen parameters, declared once in parameter-index order. Every other
// place addresses a parameter by its index in this table.

#include <Setting.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace aurvel
{

struct ParameterDefinition
{
    const char* id;
    const char* name;
    bool isChoice;
    float minimum, maximum, step, defaultValue;
    const char* label;               // float parameters
    std::initializer_list<const char*> choices; // choice parameters
};

const std::array<ParameterDefinition, numParameters>& parameterTable();

// The identifiers alone, in index order.
extern const std::array<const char*, numParameters> parameterIds;

// Returns the index of an identifier (exact match), or -1.
int findParameterIndex (const juce::String& id);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The tab whose lock keeps a parameter, or -1 for push and the target.
int tabOwningParameter (int parameterIndex) noexcept;

} // namespace aurvel
