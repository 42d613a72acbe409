#pragma once

// The help's account of the parameters, loudness targets and tabs, written from their tables so that
// it cannot fall behind them.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

// Each parameter (those sharing a range grouped) with its raw range or choices, in index order,
// wrapped into lines of at most width characters indented by two spaces.
juce::String describeParameterRanges (int width);

// The targets' LUFS as --target takes them, parted by between and, before the last, beforeLast.
juce::String listLoudnessTargets (const juce::String& between, const juce::String& beforeLast);

// The tabs as --lock takes them, parted the same way.
juce::String listTabIds (const juce::String& between, const juce::String& beforeLast);

} // namespace aurvel::cli
