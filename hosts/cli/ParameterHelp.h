#pragma once

// The help's account of the parameters and loudness targets, written from the parameter table so
// that it cannot fall behind it.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

// Each parameter (those sharing a range grouped) with its raw range or choices, in index order,
// wrapped into lines of at most width characters indented by two spaces.
juce::String describeParameterRanges (int width);

// The targets' LUFS as --target takes them, parted by between and, before the last, beforeLast.
juce::String listLoudnessTargets (const juce::String& between, const juce::String& beforeLast);

} // namespace aurvel::cli
