#pragma once

// Numbers for the user to read and for files to hold, written and read the same under every C and C++
// locale: a host may set its own (a comma locale would otherwise turn "-19.5" into "-19,5").

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace aurvel
{

// Fixed notation with `decimals` digits after the point, rounded as printf's "%.*f" rounds.
juce::String fixedDecimals (double value, int decimals);

// The shortest general form with at most six significant digits and no trailing zeros, as printf's "%g".
juce::String shortestGeneral (double value);

// A double as saved states, preset files and JSON hold it: the text the framework writes under the C
// locale ("-1.5", "5.90000057220459", "15.0", "1.5e-6"), so files stay byte for byte as they were.
juce::String storedNumber (double value);

// The text of a stored number with its decimal point restored where an earlier build wrote a comma
// under a comma locale: "-1,500000000000000" has one comma between digits and no point, so it can only
// be -1.5. Any other text is returned unchanged.
juce::String withDecimalPoint (const juce::String& text);

// The whole text as one decimal number (an optional sign, digits with a point, an exponent, or "inf"
// and "nan"); nothing when anything else is there.
std::optional<double> readDecimal (std::string_view text);

} // namespace aurvel
