// The knob: its value texts and what typing does, dragging, double-click and Alt-click resets, and what
// it looks like in every theme.

#include "LookTestSupport.h"

#include <Knob.h>
#include <Parameters.h>

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

// A knob as the editor places it, with the look set on it as the editor's children inherit it.
struct NamedKnob
{
    // The id has to name an existing parameter, as its index is cast straight to ParameterIndex.
    // The knob is given the address of the rig's theme slot, not of one theme, so a later useTheme
    // changes what it points to.
    explicit NamedKnob (const juce::String& id, juce::Rectangle<int> bounds = {0, 0, 114, 180}) :
        parameterId (id), knob (processor, (ParameterIndex) findParameterIndex (id), &rig.typefaces, &rig.theme),
        recorder (processor)
    {
        knob.setLookAndFeel (&rig.look);
        knob.setBounds (bounds);
    }
    // Runs before any member is destroyed, so the knob lets go of the look while rig.look still
    // exists.
    ~NamedKnob() { knob.setLookAndFeel (nullptr); }

    juce::Slider& slider() { return knob.getSlider(); }
    // The index under which the recorder files its counts for this knob's parameter.
    int index() { return parameter (processor, parameterId).getParameterIndex(); }

    // Searches the slider's direct children for the label. Fetch it again after a look change
    // instead of keeping the reference, because JUCE's slider then builds a new one. If there is
    // none, the exception fails the test.
    juce::Label& valueBox()
    {
        for (auto* child : slider().getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("the knob has no value box");
    }

    // Types into the value box as a user does: open its editor, type, press return (which the text
    // field hands on through the message loop).
    void type (const juce::String& text)
    {
        auto& box = valueBox();
        box.showEditor();
        auto* editor = box.getCurrentTextEditor();
        // A failed assertion returns from type() only; the calling test carries on with its own
        // checks.
        ASSERT_NE (editor, nullptr);
        editor->setText (text, true);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Without this short run of the message loop the return key would still be waiting, the
        // field would stay open and the typed value would not have reached the parameter.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        ASSERT_EQ (box.getCurrentTextEditor(), nullptr) << "return closes the field";
    }

    // The order of these members matters. The knob uses the rig and the processor, and the
    // recorder watches the processor, so both must be built earlier and destroyed later than their
    // users.
    LookRig rig;
    AurvelProcessor processor;
    juce::String parameterId;
    Knob knob;
    HostRecorder recorder;
};

} // namespace

TEST (KnobTexts, FormatAsTheValueBoxShowsThem)
{
    // The cases fix how halves and signs are treated. Halves round away from zero (2.5 gives 3%,
    // -0.5 gives -1%), and the sign follows the rounded number: 0.4 and -0.4 both give a bare 0%,
    // and -1.0e-7 gives 0.0 DB without a minus.
    const struct
    {
        juce::String (*format) (double);
        double value;
        const char* expected;
    } cases[] = {
        {Knob::signedPercent, 25.0, "+25%"}, {Knob::signedPercent, 0.0, "0%"},   {Knob::signedPercent, -40.0, "-40%"},
        {Knob::signedPercent, 0.5, "+1%"},   {Knob::signedPercent, -0.5, "-1%"}, {Knob::signedPercent, 0.4, "0%"},
        {Knob::signedPercent, -0.4, "0%"},   {Knob::percent, 100.0, "100%"},     {Knob::percent, 2.5, "3%"},
        {Knob::percent, 149.4, "149%"},      {Knob::percent, 0.0, "0%"},         {Knob::decibels, 1.5, "+1.5 DB"},
        {Knob::decibels, 0.0, "0.0 DB"},     {Knob::decibels, -1.0, "-1.0 DB"},  {Knob::decibels, -0.5, "-0.5 DB"},
        {Knob::decibels, 0.04, "0.0 DB"},    {Knob::decibels, 0.06, "+0.1 DB"},  {Knob::decibels, 6.0, "+6.0 DB"},
        {Knob::decibels, -1.0e-7, "0.0 DB"}, {Knob::decibels, -3.0, "-3.0 DB"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.value;
}

TEST (KnobTexts, ParseWhatAUserTypes)
{
    // "off" counts only as the whole text, with case and outer spaces ignored: "offset 4" is read
    // as 4. Other text around a number is skipped, and text without a number, including an empty
    // one, gives 0.
    const struct
    {
        const char* typed;
        double expected;
    } cases[] = {
        {"off", 0.0},    {"  OFF ", 0.0}, {"Off", 0.0},      {"-3 dB", -3.0}, {"+25%", 25.0},
        {"7", 7.0},      {"1.5 DB", 1.5}, {"", 0.0},         {"abc", 0.0},    {"  -0.5", -0.5},
        {"100%", 100.0}, {"of", 0.0},     {"offset 4", 4.0},
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (Knob::parseValue (c.typed), c.expected) << c.typed;
}

TEST (KnobBinding, EachKnobShowsItsParameterInItsOwnFormat)
{
    // Nothing has been set on the new processor, so these are the parameters' default values, each
    // in its knob's format.
    const struct
    {
        const char* id;
        const char* shown;
    } cases[] = {
        {"push", "100%"},  {"low", "0.0 DB"},      {"lowmid", "0.0 DB"}, {"mid", "0.0 DB"},   {"presence", "0.0 DB"},
        {"air", "0.0 DB"}, {"punch", "0%"},        {"wlow", "0%"},       {"wlowmid", "100%"}, {"whimid", "100%"},
        {"whigh", "100%"}, {"ceiling", "-1.0 DB"}, {"drive", "0%"},      {"mix", "100%"},
    };

    for (const auto& c : cases)
    {
        NamedKnob k (c.id);
        EXPECT_EQ (k.valueBox().getText(), juce::String (c.shown)) << c.id;
    }

    NamedKnob punch ("punch");
    // The text is read right after the parameter is set, with no message loop run in between, so
    // the knob has to follow the change before setParameter returns.
    setParameter (punch.processor, "punch", 25.0f);
    EXPECT_EQ (punch.valueBox().getText(), "+25%");
    NamedKnob eq ("presence");
    setParameter (eq.processor, "presence", 1.5f);
    EXPECT_EQ (eq.valueBox().getText(), "+1.5 DB");
}

TEST (KnobTyping, OffTurnsPunchOffWithOneGesture)
{
    NamedKnob k ("punch", {0, 0, 200, 180});
    setParameter (k.processor, "punch", 40.0f);
    // Setting the start value may itself have been counted, so the counts are cleared to leave
    // only what typing causes.
    k.recorder.begins.clear();
    k.recorder.ends.clear();

    k.type ("off");

    EXPECT_FLOAT_EQ (rawValue (k.processor, "punch"), 0.0f);
    EXPECT_EQ (k.valueBox().getText(), "0%");
    // One begin and one matching end: a host sees the typed value as a single edit. A missing
    // entry reads as 0 and fails.
    EXPECT_EQ (k.recorder.begins[k.index()], 1);
    EXPECT_EQ (k.recorder.ends[k.index()], 1);
}

TEST (KnobTyping, ValuesBeyondTheRangeAreClampedAndSnapped)
{
    // Input beyond the range stops at its end (7 becomes 6, 250% becomes 200%), and input between
    // steps goes to the nearest one (1.26 becomes 1.3, 33.4 becomes 33). A decimal comma works
    // like a point.
    const struct
    {
        const char* id;
        const char* typed;
        float raw;
        const char* shown;
    } cases[] = {
        {"low", "7", 6.0f, "+6.0 DB"},
        {"low", "-9 dB", -6.0f, "-6.0 DB"},
        {"mid", "1.26", 1.3f, "+1.3 DB"},
        {"ceiling", "+2", 0.0f, "0.0 DB"},
        {"ceiling", "-0.5 DB", -0.5f, "-0.5 DB"},
        {"push", "250%", 200.0f, "200%"},
        {"drive", "33.4", 33.0f, "33%"},
        {"wlowmid", "OFF", 0.0f, "0%"},
        {"low", "-1,5 dB", -1.5f, "-1.5 DB"},
        {"mid", "2,3", 2.3f, "+2.3 DB"},
    };

    for (const auto& c : cases)
    {
        NamedKnob k (c.id);
        k.type (c.typed);
        // A small margin, because a value such as 1.3 has no exact float form and may pick up
        // rounding on its way through the parameter.
        EXPECT_NEAR (rawValue (k.processor, c.id), c.raw, 1.0e-5f) << c.id << " <- " << c.typed;
        EXPECT_EQ (k.valueBox().getText(), juce::String (c.shown)) << c.id << " <- " << c.typed;
    }
}

//==============================================================================
TEST (KnobMouse, AVerticalDragOfFourHundredPixelsCoversTheWholeRange)
{
    NamedKnob k ("push", {0, 0, 246, 240});
    auto& s = k.slider();
    // The events go straight to the slider, so no hit test applies and the point may lie below its
    // 212 units of height.
    const juce::Point<float> start (100.0f, 300.0f);

    s.mouseDown (mouseAt (s, start));
    // The knob starts at its default of 100. Going up 100 of 400 pixels adds a quarter of the 200
    // range: 100 + 50 = 150.
    s.mouseDrag (mouseAt (s, start.translated (0.0f, -100.0f), juce::ModifierKeys::leftButtonModifier, 1, start, true));
    EXPECT_FLOAT_EQ (rawValue (k.processor, "push"), 150.0f) << "a quarter of 400 px is a quarter of 0..200";
    EXPECT_EQ (k.valueBox().getText(), "150%");

    // Now 100 pixels below the press point, so 100 - 50 = 50.
    s.mouseDrag (mouseAt (s, start.translated (0.0f, 100.0f), juce::ModifierKeys::leftButtonModifier, 1, start, true));
    EXPECT_FLOAT_EQ (rawValue (k.processor, "push"), 50.0f);

    // 1000 pixels up would add 500, so the value has to stop at 200.
    s.mouseDrag (
        mouseAt (s, start.translated (0.0f, -1000.0f), juce::ModifierKeys::leftButtonModifier, 1, start, true));
    EXPECT_FLOAT_EQ (rawValue (k.processor, "push"), 200.0f) << "stops at the end";
    s.mouseUp (mouseAt (s, start.translated (0.0f, -1000.0f), juce::ModifierKeys(), 1, start, true));

    // Three drag moves between one press and one release still make a single gesture.
    EXPECT_EQ (k.recorder.begins[k.index()], 1);
    EXPECT_EQ (k.recorder.ends[k.index()], 1);
}

TEST (KnobMouse, ASideWaysDragDoesNotTurnIt)
{
    NamedKnob k ("low");
    auto& s = k.slider();
    const juce::Point<float> start (50.0f, 60.0f);
    s.mouseDown (mouseAt (s, start));
    // The knob follows vertical movement only, so 150 pixels to the side with no change in height
    // leave the default of 0.
    s.mouseDrag (mouseAt (s, start.translated (150.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, 1, start, true));
    s.mouseUp (mouseAt (s, start.translated (150.0f, 0.0f), juce::ModifierKeys(), 1, start, true));
    EXPECT_FLOAT_EQ (rawValue (k.processor, "low"), 0.0f);
}

TEST (KnobMouse, DoubleClickAndAltClickReturnToTheDefault)
{
    const struct
    {
        const char* id;
        float moved;
        float defaultValue;
    } cases[] = {{"drive", 60.0f, 0.0f},
                 {"push", 170.0f, 100.0f},
                 {"ceiling", -2.5f, -1.0f},
                 {"wlowmid", 20.0f, 100.0f},
                 {"punch", -30.0f, 0.0f}};

    for (const auto& c : cases)
    {
        NamedKnob k (c.id);
        auto& s = k.slider();
        const juce::Point<float> middle (57.0f, 60.0f);

        setParameter (k.processor, c.id, c.moved);
        // The order in which JUCE delivers a double-click: a full first click, then a press and
        // release with a click count of 2, and the double-click call after that release.
        s.mouseDown (mouseAt (s, middle));
        s.mouseUp (mouseAt (s, middle, juce::ModifierKeys()));
        s.mouseDown (mouseAt (s, middle, juce::ModifierKeys::leftButtonModifier, 2));
        s.mouseUp (mouseAt (s, middle, juce::ModifierKeys(), 2));
        s.mouseDoubleClick (mouseAt (s, middle, juce::ModifierKeys(), 2));
        EXPECT_FLOAT_EQ (rawValue (k.processor, c.id), c.defaultValue) << c.id << " double-click";

        // The double-click has already restored the default, so the value is moved away again;
        // otherwise the Alt-click check would pass without any reset.
        setParameter (k.processor, c.id, c.moved);
        k.recorder.begins.clear();
        const juce::ModifierKeys altClick (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        s.mouseDown (mouseAt (s, middle, altClick));
        // The button is up by now, so only Alt is left in the modifiers.
        s.mouseUp (mouseAt (s, middle, juce::ModifierKeys::altModifier));
        EXPECT_FLOAT_EQ (rawValue (k.processor, c.id), c.defaultValue) << c.id << " alt-click";
        // The Alt-click reset is one gesture too, and the press must not open a second one for a
        // drag.
        EXPECT_EQ (k.recorder.begins[k.index()], 1) << c.id;
    }
}

//==============================================================================
TEST (KnobLayout, TitleBandThenTheDialWithItsBoxUnderIt)
{
    // The slider starts at 26 and ends 2 units above the knob's lower edge, unless that makes it
    // taller than its width + 14. At 120 x 150 it gets 150 - 28 = 122, under the limit of 134; at
    // 114 x 180 the 152 left over are cut to 128.
    const struct
    {
        juce::Rectangle<int> knob, slider;
    } cases[] = {
        {{0, 0, 246, 240}, {0, 26, 246, 212}}, // PUSH
        {{0, 0, 114, 180}, {0, 26, 114, 128}}, // an EQ band: the dial is held to width + 14
        {{0, 0, 120, 150}, {0, 26, 120, 122}}, // CEILING, DRIVE, MIX
        {{0, 0, 80, 20}, {0, 22, 80, -4}},
    };

    for (const auto& c : cases)
    {
        NamedKnob k ("drive", c.knob);
        // A component cannot have a negative height, so the -4 in the last case is expected as 0.
        const auto expected = c.slider.withHeight (std::max (0, c.slider.getHeight()));
        EXPECT_EQ (k.slider().getBounds(), expected) << c.knob.toString();
    }
}

TEST (KnobSetUp, TurnsThroughThreeQuartersOfACircleFromLowerLeftToLowerRight)
{
    NamedKnob k ("mix");
    const auto rotary = k.slider().getRotaryParameters();
    // The dial tests of the look draw with these same two angles, so a change here has to be made
    // there as well.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (k.slider().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (k.slider().getTextBoxWidth(), 110);
    // The value box areas probed in the KnobLooks tests rely on this height of 26.
    EXPECT_EQ (k.slider().getTextBoxHeight(), 26);
    EXPECT_TRUE (k.slider().isTextBoxEditable());
}

//==============================================================================
class KnobLooks : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Themes, KnobLooks, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (KnobLooks, TitleDimValueTextInTheTextColour)
{
    NamedKnob k ("lowmid");
    k.rig.useTheme (GetParam());
    // The knob was built under the first theme. This call comes after useTheme so that the knob
    // and its children pick up the new colours before they are painted.
    k.knob.sendLookAndFeelChange();
    setParameter (k.processor, "lowmid", 3.0f);

    const auto& t = k.rig.current();
    const auto image = paintOn (k.knob, t.background, 2.0f);
    saveScreenshot (image, "knob_eq_" + lowerName (t));

    // At two pixels per unit this is the full width of 114 and the top 22 units, which stays above
    // the slider at 26, so no value text or dial gets into the count.
    EXPECT_GT (countNear (image, {0, 0, 228, 44}, t.textDim, 24), 20) << "title";
    EXPECT_EQ (countNear (image, {0, 0, 228, 44}, t.text, 24), 0) << "title is dim, not text";
    // The value box sits at the bottom of the slider (y 26 + 128 - 26 .. 154).
    EXPECT_GT (countNear (image, {0, 2 * 128, 228, 2 * 26}, t.text, 24), 20) << "value text";
}

// A plain test that runs once. The parameterised ones are registered under the Themes prefix, so
// the shared suite name does not clash.
TEST (KnobLooks, AThemeChangeReachesTheValueBox)
{
    NamedKnob k ("presence");
    // A new rig starts on theme 0, so the first picture needs no useTheme.
    const auto before = paintOn (k.knob, themes[0].background, 2.0f);
    const juce::Rectangle<int> valueArea{0, 2 * 128, 228, 2 * 26};
    EXPECT_GT (countNear (before, valueArea, themes[0].text, 24), 20);

    // Needs at least six themes. The same knob is painted before and after, which shows that a
    // living value box takes the new colour and not just a newly built one.
    k.rig.useTheme (5);
    k.knob.sendLookAndFeelChange();
    const auto after = paintOn (k.knob, themes[5].background, 2.0f);
    EXPECT_GT (countNear (after, valueArea, themes[5].text, 24), 20) << "dark value text on LIGHT";
}

} // namespace aurvel::test
