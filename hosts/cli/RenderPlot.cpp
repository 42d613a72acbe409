/*
 * Draws one render as a picture: a heading, then plots of loudness, limiter and glue reduction,
 * and true peak, one below the other on a single canvas. drawRenderPlot makes the canvas and one
 * time axis, and hands both to the drawing helpers. TracePoints turns the meter's steps into
 * points, as broken lines or as stairs, while each plot brings its own value axis. Within a plot
 * the panel comes first, then the grid, then the traces, so that what is drawn later lies on top.
 */
#include "RenderPlot.h"

#include "Report.h"

#include <LoudnessTargets.h>
#include <NumberFormat.h>
#include <NumberText.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli
{
namespace
{
// The meter shows no figure at or below this loudness, so neither does a trace.
constexpr float lowestShownLufs = -60.0f;

// Bottom of the true peak scale. Its top comes from the data and is at least 0, so this has to
// stay below 0.
constexpr double lowestPeakDb = -24.0;

// The panel around each plot area: the title row above it, the axis labels to its left.
juce::Rectangle<float> panelAround (juce::Rectangle<float> area, float below)
{
    // Adds 40 above the area and 16 below it. The loudness area, 136 to 400, gets a panel from 96
    // to 416, and the limiter's panel starts at 468 - 40 = 428, which leaves a gap of 12. Moving
    // an area in the layout must keep these gaps.
    return {24.0f, area.getY() - 40.0f, (float) RenderPlotLayout::width - 48.0f, area.getHeight() + 56.0f + below};
}

juce::Rectangle<float> titleRow (juce::Rectangle<float> panel)
{
    // The row ends 32 below the panel's top, 8 short of the plot area.
    return {panel.getX() + 24.0f, panel.getY() + 12.0f, panel.getWidth() - 48.0f, 20.0f};
}

// A scale that holds the largest value, in whole multiples of step, never below the meter's own full scale.
double fullScale (double largest, double meterFullScale, double step)
{
    // With a meter scale of 12 and a step of 6, a largest value of 5 keeps 12, while 13.2 gives
    // ceil (2.2) * 6 = 18.
    return std::max (meterFullScale, std::ceil (largest / step) * step);
}

// Takes the value to plot as a function on a step, so one object serves every plot.
class TracePoints
{
public:
    TracePoints (const MeterTrace& trace, const TimeAxis& time) : trace (trace), time (time) {}

    const TimeAxis& getTime() const noexcept { return time; }

    // One point at the end of every step; runs at or below the shown floor break the line.
    template <typename Value>
    std::vector<std::vector<juce::Point<float>>> runs (const ValueAxis& axis, Value value, float floor) const
    {
        // One empty run is there from the start, so back() is valid at the first step. A trace
        // that is silent throughout, or at its end, therefore returns an empty last run.
        std::vector<std::vector<juce::Point<float>>> result (1);
        const auto& steps = trace.getSteps();
        for (size_t k = 0; k < steps.size(); ++k)
        {
            const float v = value (steps[k]);
            if (v <= floor)
            {
                // A new run opens only after one that has points, so a long silence makes a single
                // break. With a floor of -60, the values -70, -20, -18, -65, -62, -15 give the
                // runs (-20, -18) and (-15).
                if (!result.back().empty())
                    result.emplace_back();
                continue;
            }
            result.back().push_back ({time.toX ((double) (k + 1) * trace.getStepSeconds()), axis.toY (v)});
        }
        return result;
    }

    // Two points per step, so the area keeps each step's level from its start to its end.
    template <typename Value> std::vector<juce::Point<float>> stairs (const ValueAxis& axis, Value value) const
    {
        std::vector<juce::Point<float>> result;
        const auto& steps = trace.getSteps();
        for (size_t k = 0; k < steps.size(); ++k)
        {
            // With steps of 0.1 s, step 4 gives points at 0.4 s and 0.5 s at one height. Step 5
            // starts at 0.5 s with its own height, which draws the upright edge. No floor applies,
            // so the line never breaks.
            const float y = axis.toY (value (steps[k]));
            result.push_back ({time.toX ((double) k * trace.getStepSeconds()), y});
            result.push_back ({time.toX ((double) (k + 1) * trace.getStepSeconds()), y});
        }
        return result;
    }

private:
    // Both are references, so the trace and the time axis must outlive this object.
    const MeterTrace& trace;
    const TimeAxis& time;
};

void drawHeading (PlotCanvas& canvas, const RenderPlotFigures& f)
{
    // The left texts start at 24 and the right ones end at 776 + 800 = 1576, which is 24 from the
    // other edge.
    const auto& t = canvas.getTheme();
    canvas.text ("AURVEL RENDER", {24.0f, 18.0f, 600.0f, 34.0f}, juce::Justification::centredLeft,
                 canvas.titleFont (28.0f), t.text);

    juce::String details;
    details << f.inputName << "  ->  " << f.outputName << "    " << f.presetName << "    PUSH " << f.pushText << "    "
            << shortestGeneral (f.sampleRate) << " HZ    " << fixedDecimals (f.seconds, 2) << " S";
    canvas.text (details, {24.0f, 54.0f, 900.0f, 18.0f}, juce::Justification::centredLeft, canvas.monoFont (12.0f),
                 t.textDim);

    juce::String loudness;
    // The change is taken from the unrounded figures, so it can differ by 0.1 from the two printed
    // ones: -18.24 and -11.06 print as -18.2 and -11.1, yet the change is +7.2.
    loudness << "IN " << oneDecimal (f.inputLufs) << " LUFS    OUT " << oneDecimal (f.outputLufs) << " LUFS    "
             << formatSigned (f.outputLufs - f.inputLufs) << " LU";
    canvas.text (loudness, {776.0f, 18.0f, 800.0f, 30.0f}, juce::Justification::centredRight,
                 canvas.monoBoldFont (20.0f), t.text);

    juce::String peaks;
    peaks << "INTEGRATED LOUDNESS    TRUE PEAK " << fixedDecimals (f.outputTruePeakDb, 2) << " DBTP    LIMITER UP TO "
          << oneDecimal (f.maxLimiterReductionDb) << " DB";
    canvas.text (peaks, {776.0f, 54.0f, 800.0f, 18.0f}, juce::Justification::centredRight, canvas.monoFont (12.0f),
                 t.textDim);
}

void drawLoudness (PlotCanvas& canvas, const RenderPlotLayout& layout, const TracePoints& points,
                   const RenderPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    const auto panel = panelAround (layout.loudness, 0.0f);
    canvas.panel (panel, "LOUDNESS (SHORT-TERM LUFS)");
    canvas.legend (titleRow (panel), {{"INPUT", t.textDim}, {"OUTPUT", t.accent}});

    // The scale ends at -40, above the floor of -60 where a line breaks, so readings between the
    // two still belong to a line.
    const auto axis = layout.loudnessAxis();
    canvas.valueGrid (axis, 4.0);
    canvas.timeLines (points.getTime(), layout.loudness);

    for (const auto& mark : loudnessTargets)
    {
        // The tolerance lets a target of -14.05 light up the -14 mark. A target of -12.5 lights
        // none.
        const bool current = std::abs (mark.lufs - f.targetLufs) < 0.1;
        canvas.referenceLine (layout.loudness, axis.toY (mark.lufs), mark.markLabel, current ? t.text : t.textDim,
                              current ? 2.0f : 1.0f);
    }

    // The input goes first, so the output's line covers it where they cross.
    for (const auto& run : points.runs (
             axis, [] (const MeterStep& s) { return s.inputLufs; }, lowestShownLufs))
        canvas.trace (run, layout.loudness, t.textDim, 2.0f);
    for (const auto& run : points.runs (
             axis, [] (const MeterStep& s) { return s.outputLufs; }, lowestShownLufs))
        canvas.trace (run, layout.loudness, t.accent, 2.5f);
}

void drawReduction (PlotCanvas& canvas, const RenderPlotLayout& layout, const TracePoints& points,
                    const MeterTrace& trace)
{
    const auto& t = canvas.getTheme();
    // Starting from 0 gives an empty trace the meter's own scales. The glue has one maximum for
    // all bands, so their lines share a scale and can be compared.
    float largestLimiter = 0.0f, largestGlue = 0.0f;
    for (const auto& s : trace.getSteps())
    {
        largestLimiter = std::max (largestLimiter, s.limiterReductionDb);
        for (const float g : s.glueReductionDb)
            largestGlue = std::max (largestGlue, g);
    }

    // The meter's full scales: 12 dB for the limiter, 6 dB for the glue.
    const ValueAxis limiterAxis{0.0, fullScale (largestLimiter, 12.0, 6.0), layout.limiter};
    const auto limiterPanel = panelAround (layout.limiter, 0.0f);
    canvas.panel (limiterPanel, "LIMITER GAIN REDUCTION (DB)");
    canvas.valueGrid (limiterAxis, 6.0);
    canvas.timeLines (points.getTime(), layout.limiter);
    const auto limiterPoints = points.stairs (limiterAxis, [] (const MeterStep& s) { return s.limiterReductionDb; });
    // Filled down to the bottom edge, the 0 dB end of the axis, then outlined with the same
    // points.
    canvas.filledTrace (limiterPoints, layout.limiter, layout.limiter.getBottom(), t.text.withAlpha (0.25f));
    canvas.trace (limiterPoints, layout.limiter, t.text, 1.5f);

    const ValueAxis glueAxis{0.0, fullScale (largestGlue, 6.0, 3.0), layout.glue};
    const auto gluePanel = panelAround (layout.glue, 0.0f);
    canvas.panel (gluePanel, "GLUE GAIN REDUCTION (DB)");
    canvas.valueGrid (glueAxis, 3.0);
    canvas.timeLines (points.getTime(), layout.glue);

    // The loop below uses one index for the colour and for glueReductionDb, so both must keep the
    // same band order.
    const juce::Colour bandColours[3]{t.accent, t.text, t.textDim};
    const char* const bandNames[3]{"LOW", "MID", "HIGH"};
    canvas.legend (titleRow (gluePanel),
                   {{bandNames[0], bandColours[0]}, {bandNames[1], bandColours[1]}, {bandNames[2], bandColours[2]}});
    // A floor of -1 lies below a reduction of 0, so a band at rest draws a line at 0 instead of a
    // gap.
    for (int band = 0; band < 3; ++band)
        for (const auto& run : points.runs (
                 glueAxis, [band] (const MeterStep& s) { return s.glueReductionDb[(size_t) band]; }, -1.0f))
            canvas.trace (run, layout.glue, bandColours[band], 1.5f);
}

void drawTruePeak (PlotCanvas& canvas, const RenderPlotLayout& layout, const TracePoints& points,
                   const MeterTrace& trace, const RenderPlotFigures& f)
{
    const auto& t = canvas.getTheme();
    // Starting from the ceiling keeps its line within the scale even when every peak is lower.
    double largest = f.ceilingDb;
    for (const auto& s : trace.getSteps())
        largest = std::max (largest, (double) s.truePeakDb);

    // Rounded up to a multiple of 3: a largest value of 1.2 gives a top of 3, and -1 gives 0.
    const ValueAxis axis{lowestPeakDb, std::max (0.0, std::ceil (largest / 3.0) * 3.0), layout.truePeak};
    const auto panel = panelAround (layout.truePeak, 20.0f);
    canvas.panel (panel, "OUTPUT TRUE PEAK (DBTP, EVERY 100 MS)");
    canvas.legend (titleRow (panel), {{"TRUE PEAK", t.text.withAlpha (0.85f)}, {"CEILING", t.accent}});
    canvas.valueGrid (axis, 6.0);
    canvas.timeLines (points.getTime(), layout.truePeak);

    const auto peakPoints = points.stairs (axis, [] (const MeterStep& s) { return s.truePeakDb; });
    canvas.filledTrace (peakPoints, layout.truePeak, layout.truePeak.getBottom(), t.text.withAlpha (0.2f));
    canvas.trace (peakPoints, layout.truePeak, t.text.withAlpha (0.85f), 1.5f);
    // Drawn last, so the peaks do not hide the ceiling.
    canvas.referenceLine (layout.truePeak, axis.toY (f.ceilingDb), "CEILING " + oneDecimal (f.ceilingDb) + " DB",
                          t.accent, 1.5f);
}
} // namespace

juce::Image drawRenderPlot (const MeterTrace& trace, const RenderPlotFigures& figures, const Theme& theme)
{
    const RenderPlotLayout layout;
    PlotCanvas canvas (RenderPlotLayout::width, RenderPlotLayout::height, theme);

    // At least one step long, so a render of 0 seconds does not give an axis without length. The
    // loudness area's edges serve every plot, because all areas share the same left edge and
    // width.
    const TimeAxis time{std::max (figures.seconds, trace.getStepSeconds()), layout.loudness.getX(),
                        layout.loudness.getRight()};
    const TracePoints points (trace, time);

    drawHeading (canvas, figures);
    drawLoudness (canvas, layout, points, figures);
    drawReduction (canvas, layout, points, trace);
    drawTruePeak (canvas, layout, points, trace, figures);
    canvas.timeLabels (time, layout.truePeak);
    return canvas.getImage();
}

} // namespace aurvel::cli
