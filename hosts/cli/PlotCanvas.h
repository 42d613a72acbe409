#pragma once

// What the render and LISTEN pictures share: an image in one of the editor's themes with its typefaces,
// panels drawn like the editor's meter panel, value and time axes, traces and legends.

#include <EditorFonts.h>
#include <Theme.h>

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace aurvel::cli
{

// A linear scale from [low, high] onto an area's height, high at the top; values outside sit on the edge.
struct ValueAxis
{
    double low = 0.0;
    double high = 1.0;
    juce::Rectangle<float> area;

    float toY (double value) const noexcept;
};

// Seconds from 0 to length onto an area's width.
struct TimeAxis
{
    double length = 1.0;
    float left = 0.0f;
    float right = 1.0f;

    float toX (double seconds) const noexcept;
};

struct LegendEntry
{
    juce::String label;
    juce::Colour colour;
};

class PlotCanvas
{
public:
    PlotCanvas (int width, int height, const Theme& theme);

    juce::Graphics& graphics() noexcept { return g; }
    const Theme& getTheme() const noexcept { return theme; }
    const juce::Image& getImage() const noexcept { return image; }

    juce::Font uiFont (float height) const { return makeFont (typefaces.uiFont, height); }
    juce::Font titleFont (float height) const { return makeFont (typefaces.titleFont, height); }
    juce::Font monoFont (float height) const { return makeFont (typefaces.monoFont, height); }
    juce::Font monoBoldFont (float height) const { return makeFont (typefaces.monoBoldFont, height); }

    void text (const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
               const juce::Font& font, juce::Colour colour);

    // A panel as the editor's meter draws its own (panel fill, edge outline, corner 16) with its title at the
    // top left in the meter's title font.
    void panel (juce::Rectangle<float> bounds, const juce::String& title);

    // Swatch and label pairs, right-aligned in the row, last entry at the right edge.
    void legend (juce::Rectangle<float> row, const std::vector<LegendEntry>& entries);

    // Horizontal grid lines every step from the axis' low end, each labelled in the gutter to the area's left.
    void valueGrid (const ValueAxis& axis, double step, const juce::String& unit = {});

    // Vertical grid lines through the area at round times.
    void timeLines (const TimeAxis& axis, juce::Rectangle<float> area);

    // The round times, m:ss, in a row under the area.
    void timeLabels (const TimeAxis& axis, juce::Rectangle<float> area);

    // A line through the points, clipped to the area.
    void trace (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> area, juce::Colour colour,
                float thickness);

    // The area between the points and the axis' baseline, clipped to the area.
    void filledTrace (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> area, float baseline,
                      juce::Colour colour);

    // A horizontal reference line across the area with its label above its right end.
    void referenceLine (juce::Rectangle<float> area, float y, const juce::String& label, juce::Colour colour,
                        float thickness);

private:
    const Theme& theme;
    EditorTypefaces typefaces;
    juce::Image image;
    juce::Graphics g;
};

} // namespace aurvel::cli
