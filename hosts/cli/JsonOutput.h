#pragma once

// The one JSON object each command prints with --json.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

// A number rounded for print, so figures read as 0.001 rather than 0.0010000000000000009.
juce::var jsonNumber (double value, int decimals = 3);

class JsonObject
{
public:
    JsonObject();

    JsonObject& set (const juce::Identifier& key, const juce::var& value);
    juce::var toVar() const { return juce::var (object.get()); }

private:
    juce::DynamicObject::Ptr object;
};

// The value as JSON, two spaces to a level, lines ended by LF, numbers with a point under any locale.
juce::String toJsonText (const juce::var& value);

// Prints the value as JSON on stdout, followed by a newline.
void printJson (const juce::var& value);

} // namespace aurvel::cli
