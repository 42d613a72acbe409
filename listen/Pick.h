#pragma once

// One of the settings LISTEN builds for a song, with the loudness it lands the song at.

#include <core/Preset.h>

namespace aurvel
{

struct Pick : Preset
{
    double landedLufs = 0.0;
};

} // namespace aurvel
