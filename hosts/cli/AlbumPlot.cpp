/*
 * Draws one picture of how an album's loudness changed, on a canvas that lasts for one call.
 * loudnessAxis settles the vertical scale first, and the grid, the target line and the songs'
 * marks are then placed through that same scale, so they can be compared by eye. Each song gets an
 * equal column from songCentre, and its texts keep to that centre. Later strokes cover earlier
 * ones, so the order of drawing matters. With no songs, the headings, grid and target line are
 * still drawn.
 */
#include "AlbumPlot.h"

#include "Report.h"

#include <NumberFormat.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
constexpr double gridStepLu = 3.0;
constexpr float dotSize = 16.0f;

// The scale covers every song before and after and the target, with a step of room, on the grid's steps.
ValueAxis loudnessAxis (const AlbumPlotFigures& f, juce::Rectangle<float> area)
{
    // Starting from the target gives a finite range even when there are no songs or none has a
    // usable figure.
    double low = f.targetLufs, high = f.targetLufs;
    // Figures at or below -100, such as the default of -120, are left out, because one of them
    // would squash the real ones into a thin band.
    for (const auto& song : f.songs)
        for (const double lufs : {song.inputLufs, song.aimedLufs, song.outputLufs})
            if (lufs > -100.0)
            {
                low = std::min (low, lufs);
                high = std::max (high, lufs);
            }
    // The room is at least one step and less than two: figures from -20 to -11 give an axis from
    // -24 to -6.
    return {std::floor (low / gridStepLu - 1.0) * gridStepLu, std::ceil (high / gridStepLu + 1.0) * gridStepLu, area};
}

// The middle of a song's column: four songs across 1440 pixels from x = 112 get 360 each, so the
// first two centres are 292 and 652. The lower bound of 1 keeps a count of zero from dividing by
// zero.
float songCentre (const juce::Rectangle<float>& area, size_t song, size_t songs)
{
    return area.getX() + area.getWidth() * ((float) song + 0.5f) / (float) std::max<size_t> (1, songs);
}
} // namespace

juce::Image drawAlbumPlot (const AlbumPlotFigures& f, const Theme& theme)
{
    const AlbumPlotLayout layout;
    PlotCanvas canvas (AlbumPlotLayout::width, AlbumPlotLayout::height, theme);
    const auto& t = canvas.getTheme();
    canvas.text ("AURVEL ALBUM", {24.0f, 18.0f, 600.0f, 34.0f}, juce::Justification::centredLeft,
                 canvas.titleFont (28.0f), t.text);
    juce::String details;
    details << juce::String ((int) f.songs.size()) << " SONGS    PICK " << f.pickName << "    TARGET "
            << shortestGeneral (f.targetLufs)
            << " LUFS FOR THE LOUDEST, THE OTHERS AS FAR BELOW IT AS THEIR MIXES WERE";
    canvas.text (details, {24.0f, 54.0f, 1400.0f, 18.0f}, juce::Justification::centredLeft, canvas.monoFont (12.0f),
                 t.textDim);

    const auto& area = layout.loudness;
    canvas.panel ({area.getX() - 88.0f, area.getY() - 40.0f, area.getWidth() + 112.0f, area.getHeight() + 104.0f},
                  "INTEGRATED LOUDNESS (LUFS) BEFORE AND AFTER");
    canvas.legend ({area.getX(), area.getY() - 36.0f, area.getWidth(), 20.0f},
                   {{"BEFORE", t.textDim}, {"AIM", t.textFaint}, {"AFTER", t.accent}});
    const auto axis = loudnessAxis (f, area);
    canvas.valueGrid (axis, gridStepLu);
    canvas.referenceLine (area, axis.toY (f.targetLufs), "TARGET " + shortestGeneral (f.targetLufs), t.text, 2.0f);

    auto& g = canvas.graphics();
    for (size_t i = 0; i < f.songs.size(); ++i)
    {
        const auto& song = f.songs[i];
        const float centre = songCentre (area, i, f.songs.size());
        const float before = axis.toY (song.inputLufs), after = axis.toY (song.outputLufs);
        const float aim = axis.toY (song.aimedLufs);

        // The arrow comes before the dots, so the first dot covers its tail. Its tip stops half a
        // dot short of the second centre, on the side it comes from: from y 500 to y 400 it ends
        // at 408.
        g.setColour (t.textDim);
        g.drawArrow ({centre, before, centre, after + (after < before ? dotSize / 2 : -dotSize / 2)}, 2.0f, 12.0f,
                     12.0f);
        g.fillEllipse (centre - dotSize / 2, before - dotSize / 2, dotSize, dotSize);
        // The aim is a tick that ends 12 pixels left of the centre, outside the dot's radius of 8,
        // so it stays visible when the song lands exactly on it.
        g.setColour (t.textFaint);
        g.drawLine (centre - 40.0f, aim, centre - 12.0f, aim, 2.0f);
        g.setColour (t.accent);
        g.fillEllipse (centre - dotSize / 2, after - dotSize / 2, dotSize, dotSize);

        canvas.text (fixedDecimals (song.inputLufs, 1), {centre + 14.0f, before - 8.0f, 80.0f, 16.0f},
                     juce::Justification::centredLeft, canvas.monoFont (12.0f), t.textDim);
        canvas.text (fixedDecimals (song.outputLufs, 1), {centre + 14.0f, after - 8.0f, 80.0f, 16.0f},
                     juce::Justification::centredLeft, canvas.monoBoldFont (12.0f), t.text);

        const float namesTop = area.getBottom() + 10.0f;
        // Dividing by the count needs no guard here, since the loop runs only when there is a
        // song.
        const float columnWidth = area.getWidth() / (float) f.songs.size();
        canvas.text (song.name, {centre - columnWidth / 2, namesTop, columnWidth, 18.0f}, juce::Justification::centred,
                     canvas.monoFont (12.0f), t.text);
        juce::String below = "PUSH " + juce::String ((juce::int64) std::nearbyint (song.push)) + "%";
        if (song.missesAim)
            below << "  MISSES ITS AIM " << fixedDecimals (song.aimedLufs, 1);
        canvas.text (below, {centre - columnWidth / 2, namesTop + 20.0f, columnWidth, 16.0f},
                     juce::Justification::centred, canvas.monoFont (11.0f), song.missesAim ? t.text : t.textDim);
    }
    return canvas.getImage();
}

} // namespace aurvel::cli
