#pragma once

// Readouts show numbers with one decimal in fixed notation; a value that rounds to zero from below
// reads "0.0", not "-0.0".

#include <NumberFormat.h>

namespace aurvel
{

inline juce::String oneDecimal (double value)
{
    auto text = fixedDecimals (value, 1);
    return text == "-0.0" ? juce::String ("0.0") : text;
}

} // namespace aurvel
