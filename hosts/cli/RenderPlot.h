#pragma once

// The picture of a render, 1600 x 900: over the output's time axis the input's and the output's short-term
// loudness against the -14, -11 and -8 LUFS marks, the limiter's and the three glue bands' gain reduction,
// and the output's true peak against the ceiling, in one of the editor's themes.

#include "MeterTrace.h"
#include "PlotCanvas.h"

#include <LoudnessTargets.h>

namespace aurvel::cli
{

struct RenderPlotFigures
{
    juce::String inputName;
    juce::String outputName;
    juce::String presetName;
    juce::String pushText;
    double sampleRate = 48000.0;
    double seconds = 0.0;
    double targetLufs = loudnessTargets.front().lufs;
    double ceilingDb = -1.0;
    double inputLufs = -120.0; // integrated, for the heading
    double outputLufs = -120.0;
    double outputTruePeakDb = -120.0;
    double maxLimiterReductionDb = 0.0;
};

// Where the four traces lie; the loudness scale is fixed so that pictures of different renders compare.
struct RenderPlotLayout
{
    static constexpr int width = 1600;
    static constexpr int height = 900;
    static constexpr double lowestLufs = -40.0;
    static constexpr double highestLufs = -4.0;

    juce::Rectangle<float> loudness{112.0f, 136.0f, 1440.0f, 264.0f};
    juce::Rectangle<float> limiter{112.0f, 468.0f, 1440.0f, 72.0f};
    juce::Rectangle<float> glue{112.0f, 608.0f, 1440.0f, 72.0f};
    juce::Rectangle<float> truePeak{112.0f, 748.0f, 1440.0f, 92.0f};

    ValueAxis loudnessAxis() const { return {lowestLufs, highestLufs, loudness}; }
};

juce::Image drawRenderPlot (const MeterTrace& trace, const RenderPlotFigures& figures, const Theme& theme);

} // namespace aurvel::cli
