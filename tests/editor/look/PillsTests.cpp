// The pill rows: their captions and layout, a click as one host gesture, the lit pill following the
// parameter on the next tick, and how the lit pill looks in every theme.

#include "LookTestSupport.h"

#include <Parameters.h>
#include <Pills.h>

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

// One pill row wired to a real processor, with a recorder listening to what the host would hear.
// The parameter is looked up by id, so the same fixture serves every row.
struct PillRow
{
    // The initialisers follow the order of the members below: the pills take the processor and the
    // addresses of the rig's typefaces and theme pointer, so both must be built first.
    PillRow (const juce::String& id, juce::Rectangle<int> bounds) :
        parameterId (id), pills (processor, (ParameterIndex) findParameterIndex (id), &rig.typefaces, &rig.theme),
        recorder (processor)
    {
        pills.setLookAndFeel (&rig.look);
        pills.setBounds (bounds);
    }
    // This body runs before any member is destroyed, so the row lets go of the look while both
    // still exist.
    ~PillRow() { pills.setLookAndFeel (nullptr); }

    int index() { return parameter (processor, parameterId).getParameterIndex(); }

    // The toggle state of each pill from left to right, so a test compares the whole row and also
    // catches a second pill left lit.
    std::vector<bool> lit() const
    {
        std::vector<bool> states;
        for (int i = 0; i < pills.getNumPills(); ++i)
            states.push_back (pills.getPill (i)->getToggleState());
        return states;
    }

    // Members are destroyed from the bottom up: the recorder goes before the processor it listens
    // to, and the pills before the processor and the rig they point into. Keep this order.
    LookRig rig;
    AurvelProcessor processor;
    juce::String parameterId;
    Pills pills;
    HostRecorder recorder;
};

struct RowCase
{
    const char* id;
    const char* title;
    juce::Rectangle<int> bounds; // as the editor places the row
    std::vector<const char*> captions;
    // Left edges inside the row, one per caption. They step by the pill width plus a gap of 6:
    // GLUE has 138 + 6 = 144, so its pills start at 0, 144, 288 and 432.
    std::vector<int> xs;
    // The width is the row less its gaps, shared out and rounded down: (572 - 3 * 6) / 4 = 138.5
    // gives 138, which leaves 2 unused at the right end.
    int width, y;
};

const std::vector<RowCase>& editorRows()
{
    static const std::vector<RowCase> rows{
        {"glue", "GLUE", {444, 432, 572, 70}, {"OFF", "LIGHT", "DYNAMIC", "TIGHT"}, {0, 144, 288, 432}, 138, 28},
        {"limit", "LIMITER", {826, 422, 190, 70}, {"TRUE PEAK", "PEAK"}, {0, 98}, 92, 28},
        {"target",
         "LISTEN AIMS FOR",
         {444, 538, 572, 66},
         {"STREAMING -14", "LOUD -11", "RAP -8"},
         {0, 192, 384},
         186,
         26},
    };
    return rows;
}

} // namespace

TEST (PillRows, ShowEveryChoiceInCapitalsLaidOutUnderTheTitleBand)
{
    for (const auto& row : editorRows())
    {
        PillRow r (row.id, row.bounds);
        EXPECT_EQ (r.pills.getTitle(), juce::String (row.title)) << row.id;
        // Fatal, because the loop below indexes the captions and edges by pill number and would
        // read past them if the row had more pills than expected.
        ASSERT_EQ (r.pills.getNumPills(), (int) row.captions.size()) << row.id;
        for (int i = 0; i < r.pills.getNumPills(); ++i)
        {
            auto* pill = r.pills.getPill (i);
            EXPECT_EQ (pill->getButtonText(), juce::String (row.captions[(size_t) i])) << row.id;
            EXPECT_EQ (pill->getBounds(), juce::Rectangle<int> (row.xs[(size_t) i], row.y, row.width, 38))
                << row.id << " pill " << i;
            EXPECT_TRUE (pill->isVisible());
        }
    }
}

TEST (PillRows, ClickingDynamicSetsGlueWithOneGestureAndLightsOnTheNextTick)
{
    PillRow r ("glue", {0, 0, 572, 70});
    // The parameter starts at Dynamic, the value this test clicks, so it is moved to OFF first to
    // make the click a real change.
    setParameter (r.processor, "glue", 0.0f);
    r.pills.update();
    // The counts start again here, so that only the click is measured and not the setup.
    r.recorder.begins.clear();
    r.recorder.ends.clear();
    r.recorder.changes.clear();

    clickWithMouse (*r.pills.getPill (2));

    EXPECT_FLOAT_EQ (rawValue (r.processor, "glue"), 2.0f);
    EXPECT_EQ (r.recorder.begins[r.index()], 1);
    EXPECT_EQ (r.recorder.ends[r.index()], 1);
    EXPECT_EQ (r.recorder.changes[r.index()], 1);
    // The click writes the parameter but leaves the pills alone; their lit state comes from
    // update(), so OFF stays lit until then.
    EXPECT_EQ (r.lit(), (std::vector<bool>{true, false, false, false})) << "not lit until the tick";

    r.pills.update();
    EXPECT_EQ (r.lit(), (std::vector<bool>{false, false, true, false}));
}

TEST (PillRows, ClickingTheLitPillSendsItsValueAgain)
{
    PillRow r ("limit", {0, 0, 190, 70});
    // No update() has run yet, so this also shows that a new row lights the pill of the current
    // value by itself.
    ASSERT_EQ (r.lit(), (std::vector<bool>{true, false}));
    r.recorder.changes.clear();

    clickWithMouse (*r.pills.getPill (0));

    // The value was 0 before and stays 0, yet the host still gets a complete gesture with one
    // change in it.
    EXPECT_FLOAT_EQ (rawValue (r.processor, "limit"), 0.0f);
    EXPECT_EQ (r.recorder.begins[r.index()], 1);
    EXPECT_EQ (r.recorder.changes[r.index()], 1);
    EXPECT_EQ (r.recorder.ends[r.index()], 1);
}

TEST (PillRows, AutomationShowsWithinOneTick)
{
    PillRow r ("target", {0, 0, 572, 66});
    EXPECT_EQ (r.lit(), (std::vector<bool>{true, false, false}));

    // The host writes the parameter; the row only looks at it when the editor's timer asks.
    parameter (r.processor, "target").setValueNotifyingHost (parameter (r.processor, "target").convertTo0to1 (1.0f));
    EXPECT_EQ (r.lit(), (std::vector<bool>{true, false, false}));
    r.pills.update();
    EXPECT_EQ (r.lit(), (std::vector<bool>{false, true, false}));

    // From the middle pill these jump to the last and then back to the first, so each step must
    // put out the old pill as well as light the new one.
    const struct
    {
        float raw;
        std::vector<bool> lit;
    } loads[] = {{2.0f, {false, false, true}}, {0.0f, {true, false, false}}};
    for (const auto& load : loads)
    {
        setParameter (r.processor, "target", load.raw);
        r.pills.update();
        EXPECT_EQ (r.lit(), load.lit) << load.raw;
    }
}

//==============================================================================
class PillLooks : public ::testing::TestWithParam<int>
{
};

// The range excludes its upper end, giving indices 0 to numThemes - 1. The theme's name becomes
// part of the test name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Themes, PillLooks, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (PillLooks, TheLitPillIsFilledWithTextAndItsCaptionInTheBackground)
{
    PillRow r ("glue", {0, 0, 572, 70});
    r.rig.useTheme (GetParam());
    setParameter (r.processor, "glue", 1.0f);
    r.pills.update();

    const auto& t = r.rig.current();
    // Painted at twice the size, which is why every layout coordinate below is multiplied by 2.
    // Pill 1 is sampled at x = 2 * (144 + 12) = 312 and y = 2 * (28 + 19) = 94, halfway down its
    // height of 38.
    const auto image = paintOn (r.pills, t.background, 2.0f);
    saveScreenshot (image, "pills_glue_" + lowerName (t));

    // Inside each pill near its left end, clear of the caption.
    const auto fillOf = [&image] (int pill) { return pixelAt (image, 2 * (pill * 144 + 12), 2 * (28 + 19)); };
    EXPECT_LE (colourDistance (fillOf (0), t.raised), 6);
    EXPECT_LE (colourDistance (fillOf (1), t.text), 6);
    EXPECT_LE (colourDistance (fillOf (2), t.raised), 6);
    EXPECT_LE (colourDistance (fillOf (3), t.raised), 6);

    // A box centred in the LIGHT pill: 30 + 78 + 30 = 138 across and 8 + 22 + 8 = 38 down. The box
    // for DYNAMIC is wider because its caption is longer.
    const juce::Rectangle<int> litCaption{2 * (144 + 30), 2 * (28 + 8), 2 * 78, 2 * 22};
    // Glyph edges blend with the fill, so the colour tolerance is wide and a modest number of
    // matching pixels is enough.
    EXPECT_GT (countNear (image, litCaption, t.background, 40), 20);
    const juce::Rectangle<int> idleCaption{2 * (288 + 20), 2 * (28 + 8), 2 * 98, 2 * 22};
    EXPECT_GT (countNear (image, idleCaption, t.text, 40), 20);

    // The title band ends at y = 20, above the pills that start at 28, so the lit pill's
    // text-coloured fill cannot be counted here.
    EXPECT_GT (countNear (image, {0, 0, 2 * 60, 2 * 20}, t.textDim, 24), 20) << "title";
    EXPECT_EQ (countNear (image, {0, 0, 2 * 60, 2 * 20}, t.text, 24), 0) << "the title is dim";
}

} // namespace aurvel::test
