/*
 * Draws one still picture from figures worked out beforehand; nothing here measures audio or
 * alters its input. drawListenPlot creates a canvas and a default ListenPlotLayout, then hands
 * both to the heading, tone, push and landed painters in turn. The layout supplies the plot
 * rectangles, the axes that turn values into heights and the column centres, so bars, labels and
 * points for one band or pick line up. Text and panels are placed by fixed pixel offsets from
 * those rectangles, so moving or resizing one means checking the offsets around it.
 */
#include "ListenPlot.h"

#include "Report.h"

#include <NumberFormat.h>
#include <NumberText.h>
#include <StatusLine.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
// Indexed by the same band number as toneDeviationDb, so the order here must follow the profile's
// bands. Raising numAnalysisBands without adding a name would leave a null entry.
const char* const bandNames[numAnalysisBands]{"LOW", "LOW-MID", "MID", "PRESENCE", "AIR"};

constexpr float toneBarWidth = 48.0f;
constexpr float pickBarWidth = 40.0f;

// Grows a plot area by 88 on the left for scale figures, 40 above for the title, 24 on the right
// and 16 below, plus whatever the caller needs for text under the plot. The tone area with 124
// below and the landed area with 60 both end at 876, which keeps the panels' lower edges level.
juce::Rectangle<float> panelAround (juce::Rectangle<float> area, float below)
{
    return {area.getX() - 88.0f, area.getY() - 40.0f, area.getWidth() + 112.0f, area.getHeight() + 56.0f + below};
}

juce::Rectangle<float> titleRow (juce::Rectangle<float> panel)
{
    return {panel.getX() + 24.0f, panel.getY() + 12.0f, panel.getWidth() - 48.0f, 20.0f};
}

// A bar between two heights, whichever is on top.
juce::Rectangle<float> bar (float centre, float width, float y1, float y2)
{
    return {centre - width / 2.0f, std::min (y1, y2), width, std::abs (y2 - y1)};
}

void drawHeading (PlotCanvas& canvas, const ListenPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    canvas.text ("AURVEL LISTEN", {24.0f, 18.0f, 600.0f, 34.0f}, juce::Justification::centredLeft,
                 canvas.titleFont (28.0f), t.text);

    juce::String details;
    details << f.inputName << "    HEARD 6.00 S FROM " << fixedDecimals (f.heardFromSeconds, 2) << " S AT "
            << oneDecimal (f.heardLufs) << " LUFS    TARGET " << shortestGeneral (f.targetLufs) << " LUFS    LOCKS "
            << f.locks.toUpperCase();
    canvas.text (details, {24.0f, 54.0f, 900.0f, 18.0f}, juce::Justification::centredLeft, canvas.monoFont (12.0f),
                 t.textDim);

    // The right-aligned texts end at 776 + 800 = 1576, the right edge of the push and landed
    // panels.
    canvas.text (f.status, {776.0f, 18.0f, 800.0f, 30.0f}, juce::Justification::centredRight,
                 canvas.monoBoldFont (14.0f), t.text);
    // With currentPick at its default of -1, or past the end of the list, the description is left
    // out.
    if (juce::isPositiveAndBelow (f.currentPick, (int) f.picks.size()))
        canvas.text (f.picks[(size_t) f.currentPick].description, {776.0f, 54.0f, 800.0f, 18.0f},
                     juce::Justification::centredRight, canvas.uiFont (13.0f), t.textDim);
}

void drawTone (PlotCanvas& canvas, const ListenPlotLayout& layout, const ListenPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    const auto panel = panelAround (layout.tone, 124.0f);
    canvas.panel (panel, "TONE (DB FROM WHERE FINISHED SONGS SIT)");

    const auto axis = layout.toneAxis();
    canvas.valueGrid (axis, 3.0);
    // Bars start from the height of 0 dB rather than the plot's bottom, so a surplus and a
    // shortfall grow in opposite directions.
    const float zero = axis.toY (0.0);
    auto& g = canvas.graphics();
    g.setColour (t.textDim);
    g.drawLine (layout.tone.getX(), zero, layout.tone.getRight(), zero, 1.5f);

    for (int b = 0; b < numAnalysisBands; ++b)
    {
        const double deviation = f.profile.toneDeviationDb[(size_t) b];
        const float centre = layout.toneColumnCentre (b);
        const float end = axis.toY (deviation);
        g.setColour (t.accent);
        g.fillRect (bar (centre, toneBarWidth, zero, end));

        // The figure sits beyond the bar's end, or inside it where the bar runs off the scale.
        const bool offScale = std::abs (deviation) > ListenPlotLayout::toneRangeDb;
        // Heights grow downwards, so 22 above the end leaves a gap of 4 over the 18-high text. A
        // deviation of +5 dB puts the figure above its bar and -5 dB below; +15 dB exceeds the 12
        // dB range, so the figure moves to 4 below the top, inside the bar, and takes the
        // background colour to stand out from the fill. Exactly 12 still counts as on the scale.
        const float labelY =
            deviation >= 0.0 ? (offScale ? end + 4.0f : end - 22.0f) : (offScale ? end - 22.0f : end + 4.0f);
        canvas.text (formatSigned (deviation), {centre - 44.0f, labelY, 88.0f, 18.0f}, juce::Justification::centred,
                     canvas.monoFont (12.0f), offScale ? t.background : t.text);
        canvas.text (bandNames[b], {centre - 44.0f, layout.tone.getBottom() + 10.0f, 88.0f, 16.0f},
                     juce::Justification::centred, canvas.monoFont (11.0f), t.textDim);
    }

    canvas.text ("ABOVE 0: MORE THAN FINISHED SONGS HAVE",
                 {layout.tone.getX(), layout.tone.getBottom() + 40.0f, 448.0f, 14.0f}, juce::Justification::centredLeft,
                 canvas.monoFont (10.0f), t.textFaint);
    canvas.text ("SIDE / MID ABOVE 120 HZ", {layout.tone.getX(), layout.tone.getBottom() + 70.0f, 240.0f, 28.0f},
                 juce::Justification::centredLeft, canvas.monoFont (11.0f), t.textDim);
    canvas.text (oneDecimal (f.profile.sideToMidDb) + " DB",
                 {layout.tone.getX() + 240.0f, layout.tone.getBottom() + 70.0f, 208.0f, 28.0f},
                 juce::Justification::centredRight, canvas.monoBoldFont (20.0f), t.text);
}

void drawPush (PlotCanvas& canvas, const ListenPlotLayout& layout, const ListenPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    canvas.panel (panelAround (layout.push, 0.0f), "PUSH (%) FITTED FOR EACH PICK");
    const auto axis = layout.pushAxis();
    canvas.valueGrid (axis, 50.0);

    auto& g = canvas.graphics();
    // Bounded twice: fewer than ten picks leave the remaining columns empty, and picks past the
    // tenth have no column and are skipped.
    for (size_t i = 0; i < f.picks.size() && i < (size_t) ListenPlotLayout::numPicks; ++i)
    {
        const float push = f.picks[i].values[pPush];
        const float centre = layout.pickColumnCentre ((int) i);
        const float top = axis.toY (push);
        g.setColour (t.text.withAlpha (0.85f));
        g.fillRoundedRectangle (bar (centre, pickBarWidth, axis.toY (0.0), top), 4.0f);

        // Rounded to a whole percent, with halves going to the even neighbour in the default
        // rounding mode: 62.5 reads 62%. From asLoudAsItGoesPush upwards the word replaces the
        // number.
        const auto label = push >= asLoudAsItGoesPush ? juce::String ("MAX")
                                                      : juce::String ((juce::int64) std::nearbyint (push)) + "%";
        // The label sits 20 above the bar's top but is held at 132 or lower down the picture: a
        // bar reaching 136 would otherwise put it at 116.
        canvas.text (label, {centre - 44.0f, std::max (top - 20.0f, layout.push.getY() - 4.0f), 88.0f, 16.0f},
                     juce::Justification::centred, canvas.monoFont (12.0f), t.text);
    }
}

void drawLanded (PlotCanvas& canvas, const ListenPlotLayout& layout, const ListenPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    canvas.panel (panelAround (layout.landed, 60.0f), "LANDS AT (LUFS)");
    const auto axis = layout.landedAxis();
    canvas.valueGrid (axis, 3.0);
    // Drawn before the points, so a pick that lands on the target stays visible on top of the
    // line.
    canvas.referenceLine (layout.landed, axis.toY (f.targetLufs), "TARGET " + shortestGeneral (f.targetLufs), t.text,
                          2.0f);

    auto& g = canvas.graphics();
    for (size_t i = 0; i < f.picks.size() && i < (size_t) ListenPlotLayout::numPicks; ++i)
    {
        const auto& pick = f.picks[i];
        // This centre is computed from the push rectangle. It fits here only because landed has
        // the same left edge and width, which also stacks each pick's point under its bar.
        const float centre = layout.pickColumnCentre ((int) i);
        const float y = axis.toY (pick.landedLufs);
        g.setColour (t.accent);
        g.fillEllipse (centre - 7.0f, y - 7.0f, 14.0f, 14.0f);
        canvas.text (shortestGeneral (pick.landedLufs), {centre + 10.0f, y - 18.0f, 40.0f, 14.0f},
                     juce::Justification::centredLeft, canvas.monoFont (11.0f), t.textDim);

        // Only the pick at currentPick gets the bold, brighter name; at -1 none does.
        const bool loaded = (int) i == f.currentPick;
        const float namesTop = layout.landed.getBottom() + 10.0f;
        canvas.text (juce::String ((int) i + 1), {centre - 44.0f, namesTop, 88.0f, 14.0f}, juce::Justification::centred,
                     canvas.monoFont (10.0f), t.textFaint);
        canvas.text (pick.name, {centre - 44.0f, namesTop + 14.0f, 88.0f, 18.0f}, juce::Justification::centred,
                     loaded ? canvas.monoBoldFont (12.0f) : canvas.monoFont (12.0f), loaded ? t.text : t.textDim);
    }
}
} // namespace

float ListenPlotLayout::toneColumnCentre (int band) const
{
    // Adding 0.5 moves from a column's left edge to its middle. Five bands across 448 give columns
    // of 89.6, so band 0 is centred at 112 + 44.8 = 156.8, and the 88-wide labels just fit side by
    // side.
    return tone.getX() + tone.getWidth() * ((float) band + 0.5f) / (float) numAnalysisBands;
}

float ListenPlotLayout::pickColumnCentre (int pick) const
{
    // Ten columns of 85.6 put pick 0 at 738.8 and pick 9 at 1509.2. The divisor is numPicks, not
    // the number of picks present, so columns stay put when the list is short.
    return push.getX() + push.getWidth() * ((float) pick + 0.5f) / (float) numPicks;
}

juce::Image drawListenPlot (const ListenPlotFigures& figures, const Theme& theme)
{
    const ListenPlotLayout layout;
    PlotCanvas canvas (ListenPlotLayout::width, ListenPlotLayout::height, theme);
    drawHeading (canvas, figures);
    drawTone (canvas, layout, figures);
    drawPush (canvas, layout, figures);
    drawLanded (canvas, layout, figures);
    return canvas.getImage();
}

} // namespace aurvel::cli
