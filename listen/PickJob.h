#pragma once

// What one LISTEN build receives: its own copy of the captured audio and of the settings.

#include "Setting.h"

#include <vector>

namespace aurvel
{

struct PickJob
{
    std::vector<float> capture[2];
    int length = 0;
    int channels = 2;
    double sampleRate = 44100.0;
    FactoryPreset snapshot;
    int locks = 0;
    double targetLufs = -14.0;
    int stateLoadCount = 0;
};

} // namespace aurvel
