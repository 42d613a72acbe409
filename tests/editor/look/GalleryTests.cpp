// A page laid out as the editor lays out its controls, painted in every theme: every pixel must be made
// of the theme's own colours (no framework default colour may leak through), and the pictures are kept
// for a person to look at.

#include "LookTestSupport.h"

#include <Knob.h>
#include <Meter.h>
#include <Pills.h>

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

// A still picture of the editor's page, built from real controls on a real processor with fixed
// values. limitTab chooses which tab's controls fill the lower right. The controls are given
// pointers into the rig, so the rig must outlive the page.
struct Page : juce::Component
{
    explicit Page (LookRig& r, bool limitTab) :
        rig (r), meter (processor, &rig.typefaces, &rig.theme), push (processor, pPush, &rig.typefaces, &rig.theme),
        limit (processor, pLimit, &rig.typefaces, &rig.theme), target (processor, pTarget, &rig.typefaces, &rig.theme)
    {
        // Set on the page alone: children without a look of their own take their parent's.
        setLookAndFeel (&rig.look);
        setSize (1040, 700);

        addAndMakeVisible (meter);
        meter.setBounds (24, 92, 400, 560);
        // No audio is processed here, so the readings are set by hand. They are all different from
        // zero, which gives the meter something to draw for each of them.
        meter.shortTermLufs = -11.3f;
        meter.limiterGr = 3.2f;
        meter.glueGr[0] = 1.1f;
        meter.glueGr[1] = 2.4f;
        meter.glueGr[2] = 0.6f;
        meter.peakDb = -1.2f;
        meter.targetLufs = -11.0;

        setParameter (processor, "push", 135.0f);
        addAndMakeVisible (push);
        push.setBounds (444, 92, 246, 240);

        // The array owns the buttons, while the page only shows them. The toggle state is set
        // silently because nothing here should react to it.
        const auto addButton = [this] (const char* text, juce::Rectangle<int> bounds, bool on)
        {
            auto* b = buttons.add (std::make_unique<juce::TextButton> (text));
            b->setToggleState (on, juce::dontSendNotification);
            b->setBounds (bounds);
            addAndMakeVisible (b);
        };
        addButton ("i", {24, 22, 36, 36}, false);
        addButton ("SAVE", {616, 20, 90, 40}, false);
        addButton ("LISTEN", {716, 20, 190, 40}, false);
        addButton ("COLOR", {916, 20, 100, 40}, false);
        addButton ("<", {712, 130, 40, 40}, false);
        addButton (">", {964, 130, 40, 40}, false);
        const char* hear[] = {"AURVEL", "BEFORE", "SAME LOUD"};
        for (int i = 0; i < 3; ++i)
            addButton (hear[i], {712 + 100 * i, 254, 94, 36}, i == 0);
        const char* tabs[] = {"EQ", "PUNCH", "GLUE", "WIDTH", "LIMIT"};
        // Each tab is 85 wide with a gap of 6, hence the step of 91. The fifth ends at 444 + 364 +
        // 85 = 893, just short of LOCK at 906. The tab that is on matches the controls added
        // further down.
        for (int i = 0; i < 5; ++i)
            addButton (tabs[i], {444 + 91 * i, 340, 85, 40}, i == (limitTab ? 4 : 0));
        addButton ("LOCK", {906, 340, 110, 40}, false);

        // The text carries the mark of a changed preset, so the asterisk is painted and checked
        // too.
        presetBox.addItem ("DEFAULT *", 1);
        presetBox.setSelectedId (1, juce::dontSendNotification);
        presetBox.setBounds (376, 20, 230, 40);
        addAndMakeVisible (presetBox);

        if (limitTab)
        {
            const ParameterIndex knobsShown[] = {pCeiling, pDrive, pMix};
            // Three knobs of 120 end at 804, which leaves room for the pills at 826.
            for (int i = 0; i < 3; ++i)
                addKnob (knobsShown[i], {444 + 120 * i, 382, 120, 150});
            setParameter (processor, "drive", 35.0f);
            addAndMakeVisible (limit);
            limit.setBounds (826, 422, 190, 70);
            addAndMakeVisible (target);
            target.setBounds (444, 538, 572, 66);
            setParameter (processor, "target", 1.0f);
            // Called by hand after the parameter has changed, before the page is painted.
            target.update();
        }
        else
        {
            const ParameterIndex knobsShown[] = {pLow, pLowMid, pMid, pPresence, pAir};
            // Matched by position with knobsShown, so both arrays must keep the same length and
            // order. Values above, below and at zero show the knobs in different positions.
            const float values[] = {1.5f, -1.0f, 0.0f, 2.4f, -6.0f};
            for (int i = 0; i < 5; ++i)
            {
                addKnob (knobsShown[i], {444 + 114 * i, 382, 114, 180});
                setParameter (processor, parameterIds[(size_t) knobsShown[i]], values[i]);
            }
        }
    }

    // Takes the look off while the page and its children still exist, as the rig and its look
    // belong to the caller.
    ~Page() override { setLookAndFeel (nullptr); }

    void addKnob (ParameterIndex index, juce::Rectangle<int> bounds)
    {
        auto* k = knobs.add (std::make_unique<Knob> (processor, index, &rig.typefaces, &rig.theme));
        k->setBounds (bounds);
        addAndMakeVisible (k);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (rig.current().background);
        g.setColour (rig.current().panel);
        g.fillRoundedRectangle (700.0f, 92.0f, 316.0f, 240.0f, 16.0f);
        g.setColour (rig.current().edge);
        // The half-pixel offset puts the one-pixel line on the middle of a pixel row, so its
        // straight sides stay sharp instead of spreading over two rows.
        g.drawRoundedRectangle (700.5f, 92.5f, 315.0f, 239.0f, 16.0f, 1.0f);
        g.setColour (rig.current().text);
        g.setFont (makeFont (rig.typefaces.titleFont, 30.0f));
        g.drawText ("AURVEL", 76, 0, 150, 80, juce::Justification::centredLeft, true);
        g.setColour (rig.current().textFaint);
        g.setFont (makeFont (rig.typefaces.monoFont, 11.0f));
        g.drawText ("ONE-KNOB AURVEL  2.0.0", 212, 8, 220, 80, juce::Justification::centredLeft, true);
    }

    LookRig& rig;
    // Declared before the controls because they are constructed with a reference to it. Members
    // are destroyed in reverse order, so it also outlives them.
    AurvelProcessor processor;
    Meter meter;
    Knob push;
    Pills limit, target;
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::ComboBox presetBox;
};

// How far a pixel is from every mix of two of the theme's colours.
int distanceFromPalette (juce::Colour pixel, const Theme& t)
{
    const juce::Colour palette[] = {t.background, t.panel,   t.raised,    t.edge,  t.line,
                                    t.text,       t.textDim, t.textFaint, t.accent};
    // Starts at the largest difference a colour channel can have, and each mix can only lower it.
    int best = 255;
    // Antialiased edges are mixes of two colours, so each pair is tried in 33 steps. Steps 0 and
    // 32 are the pure colours. With nine colours that makes 9 x 9 x 33 = 2673 comparisons for one
    // pixel.
    for (const auto& a : palette)
        for (const auto& b : palette)
            for (int step = 0; step <= 32; ++step)
                best = std::min (best, colourDistance (pixel, a.interpolatedWith (b, (float) step / 32.0f)));
    return best;
}

} // namespace

class Gallery : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Themes, Gallery, ::testing::Range (0, numThemes),
                          [] (const auto& info)
                          { return juce::String (themes[(size_t) info.param].name).toStdString(); });

TEST_P (Gallery, EveryPixelIsTheThemesOwn)
{
    LookRig rig;
    rig.useTheme (GetParam());

    for (bool limitTab : {false, true})
    {
        Page page (rig, limitTab);
        // Tells the page and its children about the look once they are all in place, before
        // anything is painted.
        page.sendLookAndFeelChange();
        const auto image = paintOn (page, rig.current().background, 1.0f);
        saveScreenshot (image, juce::String (limitTab ? "page_limit_" : "page_eq_") + lowerName (rig.current()));

        // Colours already checked are remembered, since a page has few distinct ones.
        std::map<juce::uint32, int> seen;
        int strays = 0;
        juce::String first;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                auto found = seen.find (pixel.getARGB());
                // A page has 1040 x 700 = 728,000 pixels. Without the map, the full palette search
                // would run for each of them, nearly two billion comparisons.
                if (found == seen.end())
                    found = seen.emplace (pixel.getARGB(), distanceFromPalette (pixel, rig.current())).first;
                // The counter is reached only for a stray pixel and goes up for each one, but the
                // test against 0 holds just for the first, so a single position is reported
                // however many strays there are.
                if (found->second > 28 && strays++ == 0)
                    first << x << ", " << y << ": " << pixel.toDisplayString (true);
            }
        EXPECT_EQ (strays, 0) << (limitTab ? "LIMIT" : "EQ") << " page, first stray pixel at " << first;
    }
}

} // namespace aurvel::test
