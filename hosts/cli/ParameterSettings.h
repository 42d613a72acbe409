#pragma once

// "--set ID=VALUE": raw parameter values by identifier, written the way a host writes them,
// with a note for every value the parameter had to clamp or round.

#include <AurvelProcessor.h>

#include <array>
#include <string>
#include <vector>

namespace aurvel::cli
{

struct ParameterAssignment
{
    int index = -1;
    double value = 0.0; // raw: a choice as its index
    std::string typed;  // the argument as given, for messages
};

struct AppliedAssignment
{
    ParameterAssignment requested;
    float applied = 0.0f;
    juce::String adjustment; // empty when the parameter took the value as asked
};

// Accepts a number, or for a choice parameter its text ("Tight"), the text's first word ("Streaming") or the
// number the text names ("-11" for "Loud -11"; a choice's own number wins over its index).
ParameterAssignment parseAssignment (const std::string& text);

// Writes each value through the parameter (which clamps to its range and rounds to its step), in order.
std::vector<AppliedAssignment> applyAssignments (AurvelProcessor& processor,
                                                 const std::vector<ParameterAssignment>& assignments);

std::array<float, numParameters> currentRawValues (AurvelProcessor& processor);

// The value as the parameter shows it, with its unit: "100%", "-1.0 dB", "Dynamic".
juce::String describeCurrentValue (AurvelProcessor& processor, int index);

} // namespace aurvel::cli
