#pragma once

// The picture of an album, 1600 x 900: each song's integrated loudness before and after, its aim, and the
// target the loudest song lands at.

#include "PlotCanvas.h"

#include <vector>

namespace aurvel::cli
{

struct AlbumPlotSong
{
    juce::String name;
    double inputLufs = -120.0;
    double aimedLufs = -120.0;
    double outputLufs = -120.0;
    float push = 0.0f;
    bool missesAim = false;
};

struct AlbumPlotFigures
{
    double targetLufs = -14.0;
    juce::String pickName;
    std::vector<AlbumPlotSong> songs;
};

struct AlbumPlotLayout
{
    static constexpr int width = 1600;
    static constexpr int height = 900;

    juce::Rectangle<float> loudness{112.0f, 136.0f, 1440.0f, 620.0f};
};

juce::Image drawAlbumPlot (const AlbumPlotFigures& figures, const Theme& theme);

} // namespace aurvel::cli
