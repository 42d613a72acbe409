#pragma once

// Saved states as a host keeps them: the raw bytes of getStateInformation, one block per file.

#include "OutputSet.h"

namespace aurvel
{
class AurvelProcessor;
}

namespace aurvel::cli
{

// Throws unless the file holds a state block the processor would accept.
juce::MemoryBlock readSavedState (const juce::File& file);

// Stages the processor's state for the file (one checkOutputFile passed) in outputs, which puts it in place.
void stageSavedState (OutputSet& outputs, AurvelProcessor& processor, const juce::File& file);

} // namespace aurvel::cli
