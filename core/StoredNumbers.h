#pragma once

// Parameter values in saved states and preset files, written and read the same under every locale.

#include <juce_data_structures/juce_data_structures.h>

namespace aurvel
{

// Each parameter child's number in a copy of the parameter tree becomes the text a file holds,
// which the framework would otherwise write with the process's decimal separator.
void writeValuesAsText (juce::ValueTree& state);

// Each parameter child's value text, with its point back where an earlier build wrote a comma.
void restoreDecimalPoints (juce::ValueTree& state);

// A value attribute's number; a comma an earlier build wrote for the point reads as the point.
double readStoredValue (const juce::String& text);

} // namespace aurvel
