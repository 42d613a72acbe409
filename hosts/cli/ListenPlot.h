#pragma once

// The picture of a LISTEN build, 1600 x 900: the song's tone deviation in the five analysis bands and its
// width, and for each of the ten picks the PUSH the fitting found and the loudness it lands at.

#include "PlotCanvas.h"

#include <FactoryPreset.h>
#include <SongProfile.h>

#include <vector>

namespace aurvel::cli
{

struct ListenPlotFigures
{
    juce::String inputName;
    double heardFromSeconds = 0.0;
    double heardLufs = -70.0;
    double targetLufs = -14.0;
    juce::String locks;
    juce::String status;
    SongProfile profile;
    std::vector<Pick> picks;
    int currentPick = -1;
};

// Where the bars and points lie; every scale is fixed.
struct ListenPlotLayout
{
    static constexpr int width = 1600;
    static constexpr int height = 900;
    static constexpr double toneRangeDb = 12.0; // the tone scale runs from minus this to plus this
    static constexpr int numPicks = 10;

    juce::Rectangle<float> tone{112.0f, 136.0f, 448.0f, 600.0f};
    juce::Rectangle<float> push{696.0f, 136.0f, 856.0f, 300.0f};
    juce::Rectangle<float> landed{696.0f, 528.0f, 856.0f, 272.0f};

    ValueAxis toneAxis() const { return {-toneRangeDb, toneRangeDb, tone}; }
    ValueAxis pushAxis() const { return {0.0, 200.0, push}; }
    ValueAxis landedAxis() const { return {-24.0, -6.0, landed}; }

    float toneColumnCentre (int band) const;
    float pickColumnCentre (int pick) const;
};

juce::Image drawListenPlot (const ListenPlotFigures& figures, const Theme& theme);

} // namespace aurvel::cli
