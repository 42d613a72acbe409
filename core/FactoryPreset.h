#pragma once

// The built-in presets, which are also the host programs.

#include "Parameters.h"

#include <Setting.h>

#include <vector>

namespace aurvel
{

// Every value at its parameter default but PUSH.
FactoryPreset presetWithDefaults (const juce::String& name, const juce::String& description, float push);

// The ten built-in rows, in host-program order; built once, safe against concurrent first use.
const std::vector<FactoryPreset>& getFactoryPresets();

} // namespace aurvel
