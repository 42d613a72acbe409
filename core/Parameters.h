#pragma once

// The parameter tree hosts see, built from the one parameter table.

#include <ParameterTable.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace aurvel
{

// Returns the index of an identifier (exact match), or -1.
int findParameterIndex (const juce::String& id);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace aurvel
