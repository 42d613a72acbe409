/*
 * Fills the loudness panel's figures and draws them from top to bottom. update() copies the
 * processor's readings into the public fields and asks for a repaint; paint() then works from
 * those fields without going back to the processor. The layout is one rectangle that shrinks:
 * take() cuts each section off its top, so the order of the calls is the order on screen.
 */
#include "Meter.h"

#include "NumberText.h"

#include <LevelUnits.h>
#include <LoudnessTargets.h>

#include <cmath>

namespace aurvel
{

namespace
{
constexpr float barLowLufs = -24.0f, barHighLufs = -4.0f;

// Cuts a strip of at most n units off the top, as every section of the panel is laid out.
juce::Rectangle<float> take (juce::Rectangle<float>& area, float n)
{
    return area.removeFromTop (std::min (n, area.getHeight()));
}
} // namespace

Meter::Meter (EditorModel& owner, const EditorTypefaces* typefacesToUse, ThemeSlot themeSlot) :
    processor (owner), typefaces (typefacesToUse), theme (themeSlot)
{
}

Meter::~Meter() = default;

void Meter::update()
{
    auto& readings = processor.getMeterReadings();

    shortTermLufs = readings.outputLufs.load();

    // The exchange empties the reading, so a second call straight after finds 0 unless a new value
    // has come in. limiterGr then moves 40% of the way to what was read: with 10 dB held it goes
    // from 0 to 4, then to 6.4.
    const float reduction = readings.limiterReductionDb.exchange (0.0f);
    limiterGr += (reduction - limiterGr) * 0.4f;

    const float peak = readings.outputPeak.exchange (0.0f);
    // A peak of 0 has no finite decibel value, so silence takes the -120 floor directly.
    peakDb = peak > 0.0f ? std::max (-120.0f, gainToDecibels (peak)) : -120.0f;

    for (int band = 0; band < 3; ++band)
        glueGr[band] = readings.glueReductionDb[band].load();

    targetLufs = processor.getTargetLufs();
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    const auto& t = **theme;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (t.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
    g.setColour (t.edge);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 16.0f, 1.0f);

    auto area = juce::Rectangle<float> (24.0f, 20.0f, std::max (0.0f, w - 48.0f), std::max (0.0f, h - 40.0f));
    const float x0 = area.getX(), width = area.getWidth();

    g.setFont (makeFont (typefaces->monoFont, 12.0f));
    g.setColour (t.textDim);
    g.drawText ("LOUDNESS (SHORT-TERM LUFS)", take (area, 20.0f), juce::Justification::centredLeft, true);

    // At -60 or below, the figure becomes dashes and the bar stays empty.
    const bool hasLoudness = shortTermLufs > -60.0f;
    g.setFont (makeFont (typefaces->monoBoldFont, 46.0f));
    g.setColour (hasLoudness ? t.text : t.textFaint);
    g.drawText (hasLoudness ? oneDecimal (shortTermLufs) : juce::String ("--"), take (area, 70.0f),
                juce::Justification::centredLeft, true);

    take (area, 8.0f);
    const float y0 = take (area, 54.0f).getY();

    g.setColour (t.raised);
    g.fillRoundedRectangle (x0, y0, width, 18.0f, 9.0f);

    if (hasLoudness)
    {
        const double s = juce::jlimit ((double) barLowLufs, (double) barHighLufs, (double) shortTermLufs);
        // Loudness maps linearly to the bar: -14 is 10 of the 20 units above -24, so it fills
        // half. Between -60 and -24 the figure shows but the fill has no width.
        const float end = x0 + width * (float) ((s - barLowLufs) / (barHighLufs - barLowLufs));
        g.setColour (t.accent);
        g.fillRoundedRectangle (x0, y0, std::max (end - x0, 0.0f), 18.0f, 9.0f);
    }

    g.setFont (makeFont (typefaces->monoFont, 10.0f));
    for (const auto& mark : loudnessTargets)
    {
        // A target outside the scale is pinned to the nearer end rather than drawn beyond the bar.
        const float x = x0 + width * (juce::jlimit (barLowLufs, barHighLufs, (float) mark.lufs) - barLowLufs) /
                                 (barHighLufs - barLowLufs);
        const bool current = std::abs (mark.lufs - targetLufs) < 0.1;
        g.setColour (current ? t.text : t.textDim);
        g.drawLine (x, y0 - 2.0f, x, y0 + 22.0f, current ? 2.0f : 1.0f);
        g.drawText (mark.markLabel, juce::Rectangle<float> (x - 45.0f, y0 + 26.0f, 90.0f, 14.0f),
                    juce::Justification::centred, true);
    }

    take (area, 16.0f);

    g.setFont (makeFont (typefaces->monoFont, 11.0f));
    // Each call uses up to 30 units of area, 26 for the row and 4 for the gap. In a panel 400 wide
    // the margins leave 352; the label takes 92 and the value 70, so the bar gets 190.
    const auto drawRow = [&] (const char* label, float value, float fullScale, const juce::String& valueText)
    {
        auto row = take (area, 26.0f);
        const float top = row.getY(), rowHeight = row.getHeight();

        g.setColour (t.textDim);
        g.drawText (label, row.removeFromLeft (std::min (92.0f, row.getWidth())), juce::Justification::centredLeft,
                    true);

        const auto valueBox = row.removeFromRight (std::min (70.0f, row.getWidth()));
        const float xb = row.getX(), wb = row.getWidth(), y = top + (rowHeight - 8.0f) / 2.0f;

        g.setColour (t.raised);
        g.fillRoundedRectangle (xb, y, wb, 8.0f, 4.0f);
        g.setColour (t.text.withAlpha (0.85f));
        g.fillRoundedRectangle (xb, y, std::max (0.0f, wb * juce::jlimit (0.0f, 1.0f, value / fullScale)), 8.0f, 4.0f);

        g.setColour (t.text);
        g.drawText (valueText, valueBox, juce::Justification::centredRight, true);

        take (area, 4.0f);
    };

    const auto decibelText = [] (float db) { return oneDecimal (db) + " DB"; };

    drawRow ("LIMITER", limiterGr, 12.0f, decibelText (limiterGr));
    drawRow ("GLUE LOW", glueGr[0], 6.0f, decibelText (glueGr[0]));
    drawRow ("GLUE MID", glueGr[1], 6.0f, decibelText (glueGr[1]));
    drawRow ("GLUE HIGH", glueGr[2], 6.0f, decibelText (glueGr[2]));
    // The bar covers the top 24 dB: a peak of -6 gives 18 of 24, three quarters. Above 0 dB it
    // stays full and only the text goes on rising.
    drawRow ("PEAK", std::max (0.0f, peakDb + 24.0f), 24.0f,
             peakDb > -60.0f ? decibelText (peakDb) : juce::String ("-INF"));
}

} // namespace aurvel
