#pragma once

// The ten built-in presets, which are also the host programs.

#include "Preset.h"

#include <vector>

namespace aurvel
{

// The ten built-in rows, in host-program order; built once, safe against concurrent first use.
const std::vector<Preset>& getFactoryPresets();

} // namespace aurvel
