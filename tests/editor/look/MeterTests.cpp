// The meter panel painted at its design size (400 x 560) at twice the resolution: the panel, the
// loudness figure and bar with its three marks, the five rows, and the tick that feeds it.

#include "LookTestSupport.h"

#include <Meter.h>

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

constexpr float scale = 2.0f;
// The colour distance allowed on flat fills. Checks on text use wider limits, because blended
// glyph edges seldom hit the pure colour.
constexpr int tolerance = 6;

struct MeterRig
{
    // The position in the editor does not affect the pictures, which are painted in the meter's
    // own coordinates; only the 400 x 560 size does.
    MeterRig() : meter (processor, &rig.typefaces, &rig.theme) { meter.setBounds (24, 92, 400, 560); }

    juce::Image paint() { return paintOn (meter, rig.current().background, scale); }
    const Theme& theme() const { return rig.current(); }

    LookRig rig;
    AurvelProcessor processor;
    Meter meter;
};

// Design units to the picture's pixels.
juce::Colour at (const juce::Image& image, float x, float y)
{
    // The cast cuts off fractions, so 0.5 reads pixel 1 and 399.5 reads pixel 799, the last column
    // of the 800-pixel picture.
    return pixelAt (image, (int) (x * scale), (int) (y * scale));
}

juce::Rectangle<int> pixels (float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, w, h).transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();
}

// The loudness bar starts at y 118 and is 18 high, so this is its centre line.
constexpr float barMiddle = 118.0f + 9.0f;
constexpr float rowTops[] = {188.0f, 218.0f, 248.0f, 278.0f, 308.0f};
// The bar runs from x 24 to 376 for -24 to -4 LUFS, which is 17.6 units per LU. The marks at -14,
// -11 and -8 therefore fall at 24 + 10 * 17.6 = 200, 24 + 13 * 17.6 = 252.8 and 24 + 16 * 17.6 =
// 305.6.
constexpr float markX[] = {200.0f, 252.8f, 305.6f};

} // namespace

class MeterLooks : public ::testing::TestWithParam<int>
{
protected:
    // The switch comes after the meter is built and nothing notifies it, since it looks up the
    // theme whenever it paints.
    void SetUp() override { m.rig.useTheme (GetParam()); }
    MeterRig m;
};

INSTANTIATE_TEST_SUITE_P (Themes, MeterLooks, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (MeterLooks, IsARoundedPanelWithAnEdge)
{
    const auto image = m.paint();
    const auto& t = m.theme();
    EXPECT_LE (colourDistance (at (image, 200, 500), t.panel), tolerance);
    EXPECT_LE (colourDistance (at (image, 10, 280), t.panel), tolerance);
    EXPECT_LE (colourDistance (at (image, 200, 0.5f), t.edge), tolerance);
    EXPECT_LE (colourDistance (at (image, 0.5f, 280), t.edge), tolerance);
    EXPECT_LE (colourDistance (at (image, 399.5f, 280), t.edge), tolerance);
    EXPECT_LE (colourDistance (at (image, 200, 559.5f), t.edge), tolerance);
    // This point lies outside the rounded corner, so the backdrop must show through; a square
    // panel would give the panel or edge colour.
    EXPECT_LE (colourDistance (at (image, 1, 1), t.background), tolerance) << "corners are round";
}

// The fill ends at 24 + (lufs + 24) * 17.6 and is held to the bar: -9.8 gives 24 + 14.2 * 17.6 =
// 273.92, -3 stops at 376, and anything from -24 down leaves the bar empty.
TEST_P (MeterLooks, TheLoudnessBarFillsToTheLoudness)
{
    const struct
    {
        float lufs;
        float end; // where the fill stops; 24 is no fill, 376 a full bar
    } cases[] = {{-14.0f, 200.0f}, {-18.0f, 129.6f}, {-9.8f, 273.92f}, {-3.0f, 376.0f},
                 {-4.0f, 376.0f},  {-24.0f, 24.0f},  {-40.0f, 24.0f},  {-60.0f, 24.0f}};

    const auto& t = m.theme();
    for (const auto& c : cases)
    {
        m.meter.shortTermLufs = c.lufs;
        const auto image = m.paint();
        if (c.lufs == -14.0f)
            saveScreenshot (image, "meter_" + lowerName (t));

        // The probes sit 3 units either side of the expected end, clear of its blended edge. The
        // two conditions keep them from leaving the bar when it is nearly empty or full.
        if (c.end > 30.0f)
            EXPECT_LE (colourDistance (at (image, c.end - 3.0f, barMiddle), t.accent), tolerance) << c.lufs;
        if (c.end < 370.0f)
            EXPECT_LE (colourDistance (at (image, c.end + 3.0f, barMiddle), t.raised), tolerance) << c.lufs;
        // With no fill expected, the whole bar is searched, so even a thin sliver at its left end
        // would be found.
        if (c.end <= 24.0f)
            EXPECT_EQ (countNear (image, pixels (24, 118, 352, 18), t.accent, 40), 0) << c.lufs;
    }
}

// A mark is current when the target is close to it, not only when equal: -11.05 still picks the
// -11 mark, while -11.2 picks none and leaves all three dim.
TEST_P (MeterLooks, TheTargetMarkIsDrawnHeavierInTheTextColour)
{
    const struct
    {
        double target;
        int current; // index of the current mark, or -1
    } cases[] = {{-14.0, 0}, {-11.0, 1}, {-8.0, 2}, {-11.05, 1}, {-11.2, -1}};

    const auto& t = m.theme();
    for (const auto& c : cases)
    {
        m.meter.targetLufs = c.target;
        const auto image = m.paint();
        if (c.target == -11.0)
            saveScreenshot (image, "meter_target_loud_" + lowerName (t));

        for (int mark = 0; mark < 3; ++mark)
        {
            // Just under the bar (136 .. 140), where only the mark's line is drawn.
            const auto lineStrip = pixels (markX[mark] - 3.0f, 138.5f, 6.0f, 0.5f);
            // The middle of the label: the 90-unit label boxes overlap, their texts do not.
            const auto label = pixels (markX[mark] - 12.0f, 144.0f, 24.0f, 14.0f);
            if (mark == c.current)
            {
                // The current line must be at least 3 full-colour pixels wide. A dim one may have
                // as little as 1, and no more than 3 even when its blended edges are counted by
                // the wider limit below.
                EXPECT_GE (countNear (image, lineStrip, t.text, tolerance), 3) << c.target << " mark " << mark;
                EXPECT_GT (countNear (image, label, t.text, 40), 10) << c.target << " mark " << mark;
            }
            else
            {
                EXPECT_EQ (countNear (image, lineStrip, t.text, 40), 0) << c.target << " mark " << mark;
                EXPECT_GE (countNear (image, lineStrip, t.textDim, tolerance), 1) << c.target << " mark " << mark;
                EXPECT_LE (countNear (image, lineStrip, t.textDim, 60), 3) << c.target << " mark " << mark;
                EXPECT_EQ (countNear (image, label, t.text, 40), 0) << c.target << " mark " << mark;
                EXPECT_GT (countNear (image, label, t.textDim, 40), 10) << c.target << " mark " << mark;
            }
        }
    }
}

// Full scale is 12 dB for the limiter and 6 dB for each glue row, while the peak row runs from -24
// to 0 dBFS. So a limiter reading of 3 fills 0.25, a glue reading of 4.5 fills 0.75, and a peak of
// -18 fills (-18 + 24) / 24 = 0.25. Readings beyond either end are held to 0 or 1.
TEST_P (MeterLooks, EachRowFillsToItsShareOfFullScale)
{
    const struct
    {
        float limiter, glueLow, glueMid, glueHigh, peakDb;
        float fraction[5];
    } cases[] = {
        {6.0f, 3.0f, 1.5f, 6.0f, -12.0f, {0.5f, 0.5f, 0.25f, 1.0f, 0.5f}},
        {15.0f, 9.0f, 0.0f, -1.0f, 0.0f, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
        {-2.0f, 0.0f, 4.5f, 3.0f, -59.9f, {0.0f, 0.0f, 0.75f, 0.5f, 0.0f}},
        {0.0f, 0.0f, 0.0f, 0.0f, 3.5f, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
        {3.0f, 0.0f, 0.0f, 0.0f, -18.0f, {0.25f, 0.0f, 0.0f, 0.0f, 0.25f}},
    };

    const auto& t = m.theme();
    // The row fill is the text colour at 85 % over the track, so the expected colour has to be
    // mixed in the same way.
    const auto filled = over (t.raised, t.text, 0.85f);
    for (const auto& c : cases)
    {
        m.meter.limiterGr = c.limiter;
        m.meter.glueGr[0] = c.glueLow;
        m.meter.glueGr[1] = c.glueMid;
        m.meter.glueGr[2] = c.glueHigh;
        m.meter.peakDb = c.peakDb;
        const auto image = m.paint();

        for (int row = 0; row < 5; ++row)
        {
            // A row is 26 units high and its bar runs from x 116 to 306. A quarter fill therefore
            // ends at 116 + 190 * 0.25 = 163.5, and the probes lie 3 units to each side of that.
            const float y = rowTops[row] + 13.0f, end = 116.0f + 190.0f * c.fraction[row];
            if (c.fraction[row] > 0.05f)
                EXPECT_LE (colourDistance (at (image, end - 3.0f, y), filled), tolerance) << "row " << row;
            else
                EXPECT_LE (colourDistance (at (image, 120.0f, y), t.raised), tolerance) << "row " << row;
            if (c.fraction[row] < 0.95f)
                EXPECT_LE (colourDistance (at (image, end + 3.0f, y), t.raised), tolerance) << "row " << row;
            // Label and value must be readable at any fill, including an empty or a full bar, so
            // they are checked in every case.
            EXPECT_GT (countNear (image, pixels (24, rowTops[row], 92, 26), t.textDim, 40), 10) << "label " << row;
            EXPECT_GT (countNear (image, pixels (306, rowTops[row], 70, 26), t.text, 40), 10) << "value " << row;
        }
    }
}

// No reading is set before the first picture, so it shows the meter's own starting values. A later
// default that counted as a live reading would put text colour into the figure or accent into the
// bar.
TEST_P (MeterLooks, AtStartTheFigureIsAFaintDashAndNothingIsFilled)
{
    const auto image = m.paint();
    const auto& t = m.theme();
    const auto figure = pixels (24, 40, 352, 70);
    EXPECT_GT (countNear (image, figure, t.textFaint, 30), 30);
    EXPECT_EQ (countNear (image, figure, t.text, 40), 0);
    EXPECT_EQ (countNear (image, image.getBounds(), t.accent, 40), 0) << "no loudness fill";
    EXPECT_EQ (countNear (image, pixels (116, 188, 190, 146), over (t.raised, t.text, 0.85f), tolerance), 0)
        << "no row fill";

    m.meter.shortTermLufs = -9.8f;
    EXPECT_GT (countNear (m.paint(), figure, t.text, 30), 30) << "a live figure is in the text colour";
}

//==============================================================================
TEST (MeterTexts, ThresholdsShowAsTheUserSeesThem)
{
    MeterRig m;
    const auto paintWith = [&m] (float lufs, float peak)
    {
        m.meter.shortTermLufs = lufs;
        m.meter.peakDb = peak;
        return m.paint();
    };

    // Both readings start well below their limits, and this picture is the reference. Comparing
    // whole pictures also shows that nothing else in the panel reacts to values at or below -60.
    const auto start = paintWith (-70.0f, -70.0f);
    EXPECT_TRUE (sameImage (paintWith (-60.0f, -70.0f), start)) << "-60.0 LUFS still shows \"--\"";
    EXPECT_TRUE (sameImage (paintWith (-70.0f, -60.0f), start)) << "-60.0 dBFS still shows -INF";
    EXPECT_TRUE (sameImage (paintWith (-70.0f, -120.0f), start));

    const auto figureArea = pixels (24, 40, 352, 70), peakValue = pixels (306, 308, 70, 26);
    // A tenth above the limit is enough to bring up numbers. Each value is compared within its own
    // area, so a change in one cannot hide a missing change in the other.
    const auto live = paintWith (-59.9f, -59.9f);
    EXPECT_FALSE (sameImage (live.getClippedImage (figureArea), start.getClippedImage (figureArea)));
    EXPECT_FALSE (sameImage (live.getClippedImage (peakValue), start.getClippedImage (peakValue)));
    EXPECT_EQ (countNear (live, pixels (24, 118, 352, 18), m.theme().accent, 40), 0)
        << "-59.9 LUFS is below the bar's -24";
    EXPECT_LE (colourDistance (at (live, 120, 321), m.theme().raised), tolerance) << "an empty PEAK bar";
}

TEST (MeterTexts, ReadoutsRoundToOneDecimal)
{
    // Values that round to the same text paint the same picture when their bars agree too.
    MeterRig m;
    m.meter.shortTermLufs = -9.84f;
    // Only the figure is compared, from y 40 to 110. The bar below it does move between these
    // values, by about 0.08 * 17.6 = 1.4 units from -9.84 to -9.76, and would make the pictures
    // differ although the text is the same.
    const auto a = m.paint().getClippedImage (pixels (24, 40, 352, 70));
    m.meter.shortTermLufs = -9.76f;
    const auto b = m.paint().getClippedImage (pixels (24, 40, 352, 70));
    m.meter.shortTermLufs = -9.74f;
    const auto c = m.paint().getClippedImage (pixels (24, 40, 352, 70));
    EXPECT_TRUE (sameImage (a, b)) << "both read -9.8";
    EXPECT_FALSE (sameImage (b, c)) << "-9.7 differs";
}

TEST (MeterTheme, AChangeOfTheSlotShowsAtTheNextPaint)
{
    MeterRig m;
    EXPECT_LE (colourDistance (at (m.paint(), 200, 500), themes[0].panel), tolerance);
    // The pointer is changed directly, without useTheme, so neither the look's colours nor any
    // notification can help. A meter that kept its own copy of the theme would still paint the old
    // panel here.
    m.rig.theme = &themes[3];
    EXPECT_LE (colourDistance (at (m.paint(), 200, 500), themes[3].panel), tolerance);
}

//==============================================================================
TEST (MeterFeed, EachTickTakesTheReadingsAndEmptiesTheMaxHolds)
{
    MeterRig m;
    auto& readings = m.processor.getChain().meters;
    readings.outputLufs = -9.8f;
    readings.limiterReductionDb = 10.0f;
    readings.outputPeak = 0.5f;
    readings.glueReductionDb[0] = 1.0f;
    readings.glueReductionDb[1] = 2.0f;
    readings.glueReductionDb[2] = 3.0f;
    setParameter (m.processor, "target", 1.0f);

    // The tick is called by hand, so the number of steps is known and the smoothed values can be
    // worked out exactly.
    m.meter.update();

    EXPECT_FLOAT_EQ (m.meter.shortTermLufs, -9.8f);
    // The limiter moves 40 % of the way to each new reading: from 0 towards 10 gives 4. The next
    // tick reads the 0 left by the exchange and goes from 4 to 4 * 0.6 = 2.4. The glue values are
    // taken over at once.
    EXPECT_FLOAT_EQ (m.meter.limiterGr, 4.0f) << "40 % of the way to 10";
    // The peak is a linear level turned into decibels without smoothing: 20 * log10 (0.5) =
    // -6.0206.
    EXPECT_NEAR (m.meter.peakDb, -6.0206f, 1.0e-3f);
    EXPECT_FLOAT_EQ (m.meter.glueGr[0], 1.0f);
    EXPECT_FLOAT_EQ (m.meter.glueGr[1], 2.0f);
    EXPECT_FLOAT_EQ (m.meter.glueGr[2], 3.0f);
    EXPECT_DOUBLE_EQ (m.meter.targetLufs, -11.0);
    EXPECT_FLOAT_EQ (readings.limiterReductionDb.load(), 0.0f) << "taken by exchanging with 0";
    EXPECT_FLOAT_EQ (readings.outputPeak.load(), 0.0f);
    EXPECT_FLOAT_EQ (readings.outputLufs.load(), -9.8f) << "the loudness is only read";

    // Nothing new since: the reduction falls back by 40 % and the peak reads as silence.
    m.meter.update();
    EXPECT_FLOAT_EQ (m.meter.limiterGr, 2.4f);
    EXPECT_FLOAT_EQ (m.meter.peakDb, -120.0f);

    // The conversion has a floor of -120 dB. 1.0e-7 would be -140 and a negative level has no
    // logarithm, so both read as the floor, while a level above 1 keeps its positive value.
    const struct
    {
        float peak, db;
    } peaks[] = {{1.0f, 0.0f}, {1.0e-7f, -120.0f}, {-0.5f, -120.0f}, {2.0f, 6.0206f}};
    for (const auto& p : peaks)
    {
        // Every tick empties the peak hold, so it has to be set again before each one.
        readings.outputPeak = p.peak;
        m.meter.update();
        EXPECT_NEAR (m.meter.peakDb, p.db, 1.0e-3f) << p.peak;
    }

    // The target parameter is a choice by index: 0, 1 and 2 stand for -14, -11 and -8 LUFS, the
    // same values the bar's three marks use. The middle one was checked above.
    for (const auto& [raw, lufs] : {std::pair{0.0f, -14.0}, std::pair{2.0f, -8.0}})
    {
        setParameter (m.processor, "target", raw);
        m.meter.update();
        EXPECT_DOUBLE_EQ (m.meter.targetLufs, lufs);
    }
}

} // namespace aurvel::test
