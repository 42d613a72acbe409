#pragma once

// Numbers for the user to read, written the same under every C and C++ locale: a host may set its own
// (a comma locale would otherwise turn "-19.5" into "-19,5").

#include <juce_core/juce_core.h>

namespace aurvel
{

// Fixed notation with `decimals` digits after the point, rounded as printf's "%.*f" rounds.
juce::String fixedDecimals (double value, int decimals);

// The shortest general form with at most six significant digits and no trailing zeros, as printf's "%g".
juce::String shortestGeneral (double value);

} // namespace aurvel
