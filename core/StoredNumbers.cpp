/*
 * Converts parameter values between numbers and locale-independent text: a tree is changed in
 * place through the "value" of its PARAM children, and a single attribute is read as a double.
 */
#include "StoredNumbers.h"

#include <NumberFormat.h>

namespace aurvel
{
namespace
{
const juce::Identifier parameterType{"PARAM"};
const juce::Identifier valueProperty{"value"};
} // namespace

void writeValuesAsText (juce::ValueTree& state)
{
    // Each child is a handle to shared data, so setting a property here changes the tree itself.
    for (auto child : state)
    {
        const auto value = child[valueProperty];
        if (child.hasType (parameterType) && value.isDouble())
            child.setProperty (valueProperty, storedNumber ((double) value), nullptr);
    }
}

void restoreDecimalPoints (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasType (parameterType) && child[valueProperty].isString())
            child.setProperty (valueProperty, withDecimalPoint (child[valueProperty].toString()), nullptr);
}

double readStoredValue (const juce::String& text)
{
    return withDecimalPoint (text).getDoubleValue();
}

} // namespace aurvel
