// The look-and-feel as the user sees it: pill buttons, the "i" button, the preset box, the dial and the
// text field, in every theme.

#include "LookTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

// Largest colourDistance at which one probed pixel still counts as the theme's colour. The
// countNear calls carry their own limits, mostly wider because the edges of glyphs are blended
// with what lies behind them.
constexpr int tolerance = 6;
// Pixels per design unit in every picture made through Painted. Rectangles handed to countNear for
// such a picture are in pixels, so they are twice the design-unit size.
constexpr float scale = 2.0f;

// Keeps the rig's look on a component for as long as the object lives. It holds references only,
// so declare it after both the rig and the component: it is then destroyed first and takes the
// look off while both still exist. JUCE objects, in debug builds, when a look dies while a
// component still uses it.
struct Painted
{
    LookRig& rig;
    juce::Component& component;

    explicit Painted (LookRig& r, juce::Component& c) : rig (r), component (c) { component.setLookAndFeel (&rig.look); }
    ~Painted() { component.setLookAndFeel (nullptr); }

    juce::Image image() { return paintOn (component, rig.current().background, scale); }
};

// At design units (x, y), in a picture painted at `scale`.
juce::Colour at (const juce::Image& image, float x, float y)
{
    // The cast drops the fraction, so (45, 0.5) reads pixel (90, 1), and a y of 0.25 reads row 0,
    // the topmost one.
    return pixelAt (image, (int) (x * scale), (int) (y * scale));
}

} // namespace

class EveryTheme : public ::testing::TestWithParam<int>
{
protected:
    // GoogleTest builds a new fixture for each test and theme, so a theme chosen here cannot leak
    // into the next test. It has to be chosen before the body runs, because the bodies paint and
    // compare against theme() straight away.
    void SetUp() override { rig.useTheme (GetParam()); }
    const Theme& theme() const { return rig.current(); }
    LookRig rig;
};

// The range leaves out numThemes itself, so the parameters are valid indexes into themes. The
// theme names become test name suffixes; GoogleTest needs them to be non-empty, unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (Themes, EveryTheme, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (EveryTheme, AButtonIsARaisedPillThatFillsWithTheTextColourWhenOn)
{
    juce::TextButton button ("SAVE");
    button.setSize (90, 40);
    Painted painted (rig, button);

    const auto off = painted.image();
    // Unit (12, 20) lies inside the pill but left of the caption, so it shows the bare fill.
    EXPECT_LE (colourDistance (at (off, 12, 20), theme().raised), tolerance);
    EXPECT_LE (colourDistance (at (off, 45, 0.5f), theme().line), tolerance);
    EXPECT_LE (colourDistance (at (off, 0.5f, 0.5f), theme().background), tolerance) << "corners are round";
    // In pixels: units 25 to 65 across and 10 to 30 down, the middle of the button, well clear of
    // the outline.
    EXPECT_GT (countNear (off, {50, 20, 80, 40}, theme().text, 40), 20) << "caption in the text colour";

    // Changes the state without telling listeners. The earlier picture is a finished snapshot, so
    // the button has to be painted again to show the change.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = painted.image();
    EXPECT_LE (colourDistance (at (on, 12, 20), theme().text), tolerance);
    EXPECT_LE (colourDistance (at (on, 45, 0.5f), theme().text), tolerance);
    EXPECT_GT (countNear (on, {50, 20, 80, 40}, theme().background, 40), 20) << "caption in the background";

    saveScreenshot (off, "button_off_" + lowerName (theme()));
    saveScreenshot (on, "button_on_" + lowerName (theme()));
}

TEST_P (EveryTheme, AHoveredButtonGetsTheDimOutline)
{
    juce::TextButton button ("SAVE");
    button.setSize (90, 40);
    // This picture has one pixel per unit, unlike those from Painted, so it is read with pixelAt
    // and plain unit coordinates.
    juce::Image image (juce::Image::ARGB, 90, 40, true);
    juce::Graphics g (image);
    g.fillAll (theme().background);
    // The look is called directly because the hover flag is an argument here and no real mouse is
    // over the button. Red stands for the background colour a button would pass in, and the last
    // check shows that none of it reaches the picture.
    rig.look.drawButtonBackground (g, button, juce::Colours::red, true, false);

    EXPECT_LE (colourDistance (pixelAt (image, 45, 0), theme().textDim), tolerance);
    EXPECT_LE (colourDistance (pixelAt (image, 12, 20), theme().raised), tolerance);
    EXPECT_EQ (countNear (image, image.getBounds(), juce::Colours::red, 60), 0) << "the given colour is not used";
}

TEST_P (EveryTheme, ADisabledButtonHasAFaintCaptionAndNoHoverOutline)
{
    juce::TextButton button (">");
    button.setSize (40, 40);
    button.setEnabled (false);
    Painted painted (rig, button);

    const auto image = painted.image();
    // Units 10 to 30 both ways, the centre of the 40 x 40 button.
    EXPECT_GT (countNear (image, {20, 20, 40, 40}, theme().textFaint, 40), 10) << "caption in the faint colour";
    EXPECT_EQ (countNear (image, {20, 20, 40, 40}, theme().text, 20), 0) << "no caption in the text colour";
    saveScreenshot (image, "button_disabled_" + lowerName (theme()));

    juce::Image hovered (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (hovered);
    g.fillAll (theme().background);
    // The same hover flag as for an enabled button, but the outline has to stay in the line colour
    // instead of turning dim.
    rig.look.drawButtonBackground (g, button, juce::Colours::red, true, false);
    EXPECT_LE (colourDistance (pixelAt (hovered, 20, 0), theme().line), tolerance);
}

TEST (ButtonCaptions, AreCapitalsExceptTheInfoButton)
{
    LookRig rig;
    // Each call builds its own button, so no state carries over between captions. The returned
    // picture shares its pixel data by reference count and stays valid after the button is gone.
    const auto paintButton = [&rig] (const juce::String& text, int w, int h)
    {
        juce::TextButton button (text);
        button.setSize (w, h);
        Painted painted (rig, button);
        return painted.image();
    };

    // Comparing whole pictures proves that the two spellings are drawn alike, without having to
    // know where the glyphs fall.
    EXPECT_TRUE (sameImage (paintButton ("save", 90, 40), paintButton ("SAVE", 90, 40)));
    EXPECT_TRUE (sameImage (paintButton ("Listen", 190, 40), paintButton ("LISTEN", 190, 40)));
    EXPECT_FALSE (sameImage (paintButton ("i", 36, 36), paintButton ("I", 36, 36))) << "\"i\" stays lower case";

    const auto info = paintButton ("i", 36, 36);
    saveScreenshot (info, "button_info_gold");
    // The circle has its centre at (18, 18) and a radius of 18. Point (4, 4) is 14 units away on
    // both axes, about 19.8 in all, so it falls outside; (7, 18) is 11 away and falls inside, left
    // of the letter.
    EXPECT_LE (colourDistance (at (info, 4, 4), rig.current().background), tolerance) << "a square button is a circle";
    EXPECT_LE (colourDistance (at (info, 7, 18), rig.current().raised), tolerance);
    EXPECT_GT (countNear (info, {28, 20, 16, 32}, rig.current().text, 40), 10);
}

TEST_P (EveryTheme, MenuHeadingsAreInTheMonoFaceAndTheFaintColour)
{
    // In a monospaced face a row of narrow letters is as wide as a row of wide ones.
    const auto inkWidth = [this] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 300, 30, true);
        {
            // The Graphics ends with this inner scope, so drawing is finished before the picture
            // is saved and its pixels are read.
            juce::Graphics g (image);
            g.fillAll (theme().raised);
            rig.look.setColour (juce::PopupMenu::headerTextColourId, theme().textFaint);
            rig.look.drawPopupMenuSectionHeader (g, {0, 0, 300, 30}, text);
        }
        saveScreenshot (image, "menu_heading_" + text.substring (0, 1).toLowerCase() + "_" + lowerName (theme()));
        // Starting values that any ink replaces. A blank picture would give -1 - 300 = -301, which
        // the check for more than 30 turns into a failure.
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (colourDistance (pixelAt (image, x, y), theme().raised) > 40)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        EXPECT_GT (countNear (image, image.getBounds(), theme().textFaint, 30), 20) << text;
        // One less than the number of columns covered, which does not matter because both widths
        // are measured the same way.
        return right - left;
    };
    // Both rows have eight letters, so in a monospaced face their advances are equal. What may
    // differ is the blank margin beside the first and last letter, hence the allowance of 8
    // pixels.
    const int narrow = inkWidth ("IIIIIIII"), wide = inkWidth ("MMMMMMMM");
    EXPECT_GT (narrow, 30);
    EXPECT_LE (std::abs (wide - narrow), 8) << "narrow " << narrow << ", wide " << wide;
}

TEST_P (EveryTheme, TheResizingCornerIsFaintAndDimUnderTheMouse)
{
    // Dragging has no colour of its own: it expects the same dim lines as hovering.
    const struct
    {
        bool over, dragging;
        juce::Colour lines;
    } cases[]{{false, false, theme().textFaint}, {true, false, theme().textDim}, {true, true, theme().textDim}};
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 18, 18, true);
        {
            juce::Graphics g (image);
            g.fillAll (theme().background);
            rig.look.drawCornerResizer (g, 18, 18, c.over, c.dragging);
        }
        // The limit is only 4 so that the faint and the dim colour are not taken for each other.
        EXPECT_GT (countNear (image, image.getBounds(), c.lines, 4), 15) << c.over << c.dragging;
        EXPECT_LE (colourDistance (pixelAt (image, 2, 2), theme().background), tolerance) << "the top left stays clear";
        // Blends of the faint lines with the background never reach the dim colour.
        if (!c.over)
            EXPECT_EQ (countNear (image, image.getBounds(), theme().textDim, 4), 0);
    }
}

TEST_P (EveryTheme, ThePresetBoxIsAPillWithTextAtSixteenAndADimArrow)
{
    juce::ComboBox box;
    box.addItem ("DEFAULT", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    Painted painted (rig, box);
    // Sized with the look already attached, because JUCE's combo box asks its look where to put
    // the text whenever it is resized.
    box.setSize (230, 40);

    // The text is a child label of the box. The assertion ends the test here if the first child is
    // something else, before the pointer is used.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The text ends at 16 + 190 = 206, which leaves 24 units on the right, and one unit stays free
    // above and below for the outline.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (16, 1, 190, 38));

    const auto image = painted.image();
    saveScreenshot (image, "presetbox_" + lowerName (theme()));
    EXPECT_LE (colourDistance (at (image, 8, 20), theme().raised), tolerance);
    EXPECT_LE (colourDistance (at (image, 115, 0.5f), theme().line), tolerance);
    // Written as twice the design units: 203 to 213 across and 16 to 24 down.
    EXPECT_GT (countNear (image, {2 * 203, 2 * 16, 2 * 10, 2 * 8}, theme().textDim, 30), 6) << "arrow";
    EXPECT_GT (countNear (image, {2 * 16, 2 * 10, 2 * 80, 2 * 20}, theme().text, 40), 20) << "box text";
}

TEST_P (EveryTheme, ATextFieldIsRaisedWithALineOutline)
{
    juce::TextEditor field;
    field.setSize (200, 30);
    Painted painted (rig, field);
    const auto image = painted.image();
    EXPECT_LE (colourDistance (at (image, 100, 15), theme().raised), tolerance);
    EXPECT_LE (colourDistance (at (image, 100, 0.25f), theme().line), tolerance);
}

//==============================================================================
// The dial drawn on a 200 x 200 area: centre (100, 100), R = 94, arc radius 91.
class Dial : public EveryTheme
{
protected:
    // Paints at one pixel per unit. The position is a proportion from 0 to 1 of the way between
    // startAngle and endAngle, not a parameter value.
    juce::Image draw (float position)
    {
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        g.fillAll (theme().background);
        rig.look.drawRotarySlider (g, 0, 0, 200, 200, position, startAngle, endAngle, slider);
        return image;
    }

    // Angles run clockwise from twelve o'clock, as in JUCE, so x takes the sine and y the negative
    // cosine. For 1.75 pi both offsets are about -64.3, which gives pixel (36, 36) at the upper
    // left.
    static juce::Point<int> onArc (float angle)
    {
        return {juce::roundToInt (100.0f + 91.0f * std::sin (angle)),
                juce::roundToInt (100.0f - 91.0f * std::cos (angle))};
    }

    // The value arc lies on the track.
    juce::Colour valueColour() const { return over (theme().line, theme().text, 0.85f); }

    static constexpr float pi = juce::MathConstants<float>::pi;
    // A sweep of 1.5 pi from lower left over the top (2 pi) to lower right. The end is kept above
    // 2 pi so that angles grow steadily along the arc.
    static constexpr float startAngle = 1.25f * pi, endAngle = 2.75f * pi;
    juce::Slider slider;
};

// A derived fixture is a suite of its own, so the instantiation for EveryTheme does not run these
// tests.
INSTANTIATE_TEST_SUITE_P (Themes, Dial, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (Dial, AtItsMinimumShowsOnlyTheTrack)
{
    const auto image = draw (0.0f);
    for (float angle : {startAngle, 1.75f * pi, 2.0f * pi, endAngle})
    {
        const auto p = onArc (angle);
        EXPECT_LE (colourDistance (pixelAt (image, p.x, p.y), theme().line), tolerance) << angle;
    }
}

TEST_P (Dial, TheValueArcRunsFromTheStartToThePositionAndThePointerFollows)
{
    // Position 0.5 ends the value at 1.25 pi + 0.5 * 1.5 pi = 2 pi. The probes below stay on
    // either side of that angle, since the pixel at the boundary itself could be a blend.
    const auto image = draw (0.5f);
    saveScreenshot (image, "dial_half_" + lowerName (theme()));

    for (float angle : {startAngle, 1.5f * pi, 1.75f * pi})
    {
        const auto p = onArc (angle);
        EXPECT_LE (colourDistance (pixelAt (image, p.x, p.y), valueColour()), tolerance) << angle;
    }
    for (float angle : {2.25f * pi, 2.5f * pi, endAngle})
    {
        const auto p = onArc (angle);
        EXPECT_LE (colourDistance (pixelAt (image, p.x, p.y), theme().line), tolerance) << angle;
    }

    // Half way is twelve o'clock: the pointer stands straight up on the raised centre disc.
    EXPECT_LE (colourDistance (pixelAt (image, 100, 45), theme().text), tolerance);
    // Both points are 30 pixels from the centre, below and to the right, where the upright pointer
    // does not cover the disc.
    EXPECT_LE (colourDistance (pixelAt (image, 100, 130), theme().raised), tolerance);
    EXPECT_LE (colourDistance (pixelAt (image, 130, 100), theme().raised), tolerance);
}

TEST_P (Dial, AtItsMaximumTheValueCoversTheTrack)
{
    // With a full value, even the pixel at endAngle must show the value colour.
    const auto image = draw (1.0f);
    for (float angle : {startAngle, 2.0f * pi, endAngle})
    {
        const auto p = onArc (angle);
        EXPECT_LE (colourDistance (pixelAt (image, p.x, p.y), valueColour()), tolerance) << angle;
    }
}

} // namespace aurvel::test
