#pragma once

// The parameter values a saved state or preset file holds, checked the way --set values are:
// a value the parameter had to clamp, or text that is not a number, is reported, not hidden.

#include "ParameterSettings.h"

namespace aurvel::cli
{

// One entry per PARAM whose stored value the parameter cannot take as it stands; source names the file.
std::vector<AppliedAssignment> checkStoredValues (const juce::XmlElement& root, const juce::String& source);

// The user preset's file parsed, or a one-line error when it is empty, cut short or not an Aurvel preset.
std::unique_ptr<juce::XmlElement> readUserPresetFile (const juce::File& file);

} // namespace aurvel::cli
