#pragma once

// The four figures "measure" reports for a buffer, also used for the render report.

#include <juce_audio_basics/juce_audio_basics.h>

namespace aurvel::cli
{

struct LevelFigures
{
    double integratedLufs = -120.0;
    double maxShortTermLufs = -120.0;
    double samplePeakDb = -120.0;
    double truePeakDb = -120.0;
};

LevelFigures measureLevels (const juce::AudioBuffer<float>& samples, double sampleRate);

// Gated integrated loudness alone.
double measureIntegratedLoudness (const juce::AudioBuffer<float>& samples, double sampleRate);

} // namespace aurvel::cli
