/*
 * Paints chart parts such as panels, grids, labels and curves into a software image filled with
 * the theme's background. Each call paints over what is already there, so callers draw from back
 * to front: panel, then grid, then traces. ValueAxis and TimeAxis turn values and seconds into
 * pixels, and the traces and reference lines expect coordinates already converted that way.
 */
#include "PlotCanvas.h"

#include <NumberFormat.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
// Rounds before splitting, so 59.6 seconds become 1:00 and not 0:60.
juce::String minutesAndSeconds (double seconds)
{
    const int whole = (int) std::lround (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// The tolerance absorbs the error that repeated adding in valueGrid builds up, so 3 is not shown
// as 3.0. Other values get one decimal.
juce::String axisNumber (double value)
{
    return std::abs (value - std::round (value)) < 1e-9 ? juce::String ((int) std::lround (value))
                                                        : fixedDecimals (value, 1);
}

// The smallest round interval that keeps the time labels at most about twelve.
double timeStep (double length)
{
    // Must stay in ascending order, since the first step that fits wins. For 180 seconds, 10 would
    // give 18 intervals and 15 gives exactly 12, so 15 is returned.
    constexpr double steps[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (const double step : steps)
        if (length / step <= 12.0)
            return step;
    return 7200.0;
}
} // namespace

// Values outside the axis are held at its ends. Pixels count downwards, so the height is taken
// from the bottom: on an axis from -60 to 0, -15 lies three quarters of the way up. low must be
// less than high, or the division breaks down.
float ValueAxis::toY (double value) const noexcept
{
    const double fraction = (juce::jlimit (low, high, value) - low) / (high - low);
    return area.getBottom() - (float) fraction * area.getHeight();
}

// An axis of zero length puts every time at the left edge instead of dividing by zero.
float TimeAxis::toX (double seconds) const noexcept
{
    const double fraction = length > 0.0 ? juce::jlimit (0.0, 1.0, seconds / length) : 0.0;
    return left + (float) fraction * (right - left);
}

// The graphics context draws into image, so image has to be declared before it in the class:
// members are built in order of declaration.
PlotCanvas::PlotCanvas (int width, int height, const Theme& themeToUse) :
    theme (themeToUse), typefaces (createEditorTypefaces()),
    image (juce::Image::RGB, width, height, true, juce::SoftwareImageType()), g (image)
{
    g.fillAll (theme.background);
}

void PlotCanvas::text (const juce::String& content, juce::Rectangle<float> box, juce::Justification justification,
                       const juce::Font& font, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (content, box, justification, true);
}

void PlotCanvas::panel (juce::Rectangle<float> bounds, const juce::String& title)
{
    g.setColour (theme.panel);
    g.fillRoundedRectangle (bounds, 16.0f);
    g.setColour (theme.edge);
    // Half a pixel inwards centres the one-pixel outline on whole pixels and keeps it inside the
    // bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 16.0f, 1.0f);
    text (title, {bounds.getX() + 24.0f, bounds.getY() + 12.0f, bounds.getWidth() - 48.0f, 20.0f},
          juce::Justification::centredLeft, monoFont (12.0f), theme.textDim);
}

void PlotCanvas::legend (juce::Rectangle<float> row, const std::vector<LegendEntry>& entries)
{
    const auto font = monoFont (11.0f);
    float right = row.getRight();
    // Goes backwards because the row is filled from the right edge, which leaves the entries in
    // their given order from left to right. A label 50 wide moves the edge by 50 + 8 + 18 + 20 =
    // 96.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        // Rounded up with a little to spare, so that the text is not shortened to an ellipsis.
        const float labelWidth = std::ceil (font.getStringWidthFloat (entry->label)) + 2.0f;
        text (entry->label, {right - labelWidth, row.getY(), labelWidth, row.getHeight()},
              juce::Justification::centredRight, font, theme.textDim);
        right -= labelWidth + 8.0f;
        g.setColour (entry->colour);
        g.fillRoundedRectangle (right - 18.0f, row.getCentreY() - 2.0f, 18.0f, 4.0f, 2.0f);
        right -= 18.0f + 20.0f;
    }
}

void PlotCanvas::valueGrid (const ValueAxis& axis, double step, const juce::String& unit)
{
    const auto font = monoFont (11.0f);
    const auto& area = axis.area;
    // step must be positive or the loop would not end. The small allowance keeps the top line when
    // the sum lands just above high.
    for (double value = axis.low; value <= axis.high + 1e-9; value += step)
    {
        const float y = axis.toY (value);
        g.setColour (theme.line);
        g.drawHorizontalLine ((int) std::round (y), area.getX(), area.getRight());
        // Labels stand left of the area, ending 8 pixels before it, so the caller has to leave 64
        // pixels free there.
        text (axisNumber (value) + unit, {area.getX() - 64.0f, y - 8.0f, 56.0f, 16.0f},
              juce::Justification::centredRight, font, theme.textFaint);
    }
}

void PlotCanvas::timeLines (const TimeAxis& axis, juce::Rectangle<float> area)
{
    const double step = timeStep (axis.length);
    g.setColour (theme.line);
    // Multiplying by i instead of adding up keeps rounding errors from growing along the axis.
    for (int i = 0; i * step <= axis.length + 1e-9; ++i)
        g.drawVerticalLine ((int) std::round (axis.toX (i * step)), area.getY(), area.getBottom());
}

// Uses the same step and loop limit as timeLines, so each label belongs to a line.
void PlotCanvas::timeLabels (const TimeAxis& axis, juce::Rectangle<float> area)
{
    const auto font = monoFont (11.0f);
    const double step = timeStep (axis.length);
    for (int i = 0; i * step <= axis.length + 1e-9; ++i)
    {
        const double seconds = i * step;
        const float x = std::round (axis.toX (seconds));
        // The first label starts at its line and the last ends at it, so neither leaves the area.
        const bool first = i == 0, last = (i + 1) * step > axis.length + 1e-9;
        const auto justification = first  ? juce::Justification::centredLeft
                                   : last ? juce::Justification::centredRight
                                          : juce::Justification::centred;
        const float boxX = first ? x : last ? x - 80.0f : x - 40.0f;
        // Steps below one second need the decimal, or 0.5 and 1.0 would be labelled alike.
        text (step < 1.0 ? fixedDecimals (seconds, 1) : minutesAndSeconds (seconds),
              {boxX, area.getBottom() + 6.0f, 80.0f, 16.0f}, justification, font, theme.textFaint);
    }
}

void PlotCanvas::trace (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> area, juce::Colour colour,
                        float thickness)
{
    if (points.empty())
        return;
    juce::Path path;
    path.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);

    // Restores the clip region at the end, which would otherwise cut off whatever is drawn next.
    juce::Graphics::ScopedSaveState saved (g);
    // Widened by the line's thickness, so a curve running along the edge is not shaved to half its
    // width.
    g.reduceClipRegion (area.expanded (thickness).toNearestInt());
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PlotCanvas::filledTrace (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> area,
                              float baseline, juce::Colour colour)
{
    if (points.empty())
        return;
    juce::Path path;
    // Starts and ends on the baseline below or above the outer points, so the closed shape fills
    // exactly the space between curve and baseline.
    path.startNewSubPath (points.front().x, baseline);
    for (const auto& point : points)
        path.lineTo (point);
    path.lineTo (points.back().x, baseline);
    path.closeSubPath();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setColour (colour);
    g.fillPath (path);
}

// y is in pixels and is not held inside the area. The label sits just above the line, its right
// end 4 pixels inside the edge.
void PlotCanvas::referenceLine (juce::Rectangle<float> area, float y, const juce::String& label, juce::Colour colour,
                                float thickness)
{
    g.setColour (colour);
    g.drawLine (area.getX(), y, area.getRight(), y, thickness);
    text (label, {area.getRight() - 160.0f, y - 17.0f, 156.0f, 14.0f}, juce::Justification::centredRight,
          monoFont (10.0f), colour);
}

} // namespace aurvel::cli
