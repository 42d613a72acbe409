#pragma once

// Saved states as a host keeps them: the raw bytes of getStateInformation, one block per file.

#include <juce_core/juce_core.h>

namespace aurvel
{
class AurvelProcessor;
}

namespace aurvel::cli
{

// Throws unless the file holds a state block the processor would accept.
juce::MemoryBlock readSavedState (const juce::File& file);

// Writes beside the target first and then renames, so a failed write leaves no partial state.
void writeSavedState (AurvelProcessor& processor, const juce::File& file);

} // namespace aurvel::cli
