#pragma once

// What one LISTEN build receives: its own copy of the captured audio and of the settings.

#include <LoudnessTargets.h>
#include <core/Preset.h>

#include <vector>

namespace aurvel
{

class AurvelProcessor;

struct PickJob
{
    AurvelProcessor* processor = nullptr;
    std::vector<float> capture[2];
    int length = 0;
    int channels = 2;
    double sampleRate = 44100.0;
    Preset snapshot;
    int locks = 0;
    double targetLufs = loudnessTargets.front().lufs;
    int stateLoadCount = 0;
};

} // namespace aurvel
