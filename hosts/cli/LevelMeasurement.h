#pragma once

// The four figures "measure" reports, also used for the render report, measured as the audio passes.

#include "TruePeakMeter.h"

#include <LoudnessMeter.h>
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

class LevelMeter
{
public:
    LevelMeter (double sampleRate, int numChannels);

    void process (const float* const* channels, int numSamples);

    // The figures of everything processed; call once, at the end. Without a continuation the signal is
    // taken to fall silent after its last sample; with one (TruePeakMeter::continuationLength frames a
    // channel) the true peak is read through it.
    LevelFigures finish();
    LevelFigures finish (const float* const* continuation);

    const LoudnessMeter& getLoudnessMeter() const noexcept { return loudness; }

private:
    LevelFigures figures() const;

    LoudnessMeter loudness;
    TruePeakMeter peaks;
};

LevelFigures measureLevels (const juce::AudioBuffer<float>& samples, double sampleRate);

// The gated integrated loudness a meter has read, as the figures give it (silence at the least).
double integratedLufsOf (const LoudnessMeter& loudness);

// Gated integrated loudness alone, without the peaks.
double measureIntegratedLoudness (const juce::AudioBuffer<float>& samples, double sampleRate);

} // namespace aurvel::cli
