// What the window shows, checked on rendered pixels in every theme and at both ends of the size range.

#include "EditorTestSupport.h"

#include <HelpCards.h>
#include <ListenAccess.h>

namespace aurvel::test
{

namespace
{
// One parameter set: an index into the themes table and a window width in pixels.
struct Look
{
    int themeIndex;
    int width;
};

class EditorLooks : public ::testing::TestWithParam<Look>
{
};

// GoogleTest needs unique names made of letters, digits and underscores. Look{2, 1040} becomes
// RED_1040, so theme names have to keep to those characters too.
std::string lookName (const ::testing::TestParamInfo<Look>& info)
{
    return std::string (themes[(size_t) info.param.themeIndex].name) + "_" + std::to_string (info.param.width);
}

// Counts the pixels of a design area that stand out from the surface under them: text shows up as ink.
int inkPixels (const juce::Image& image, juce::Rectangle<int> designArea, float scale, juce::Colour surface)
{
    // Converts design units to image pixels: {76, 20, 150, 40} at scale 2 becomes {152, 40, 300,
    // 80}. The same text therefore covers more pixels in a larger window, which is why callers
    // compare against a minimum instead of an exact count. The tolerance of 40 keeps faint edge
    // pixels close to the surface colour out of the count.
    const auto area = designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!coloursMatch (image.getPixelAt (x, y), surface, 40))
                ++count;
    return count;
}

// Adds up to 219 in design units. The 92 is the meter's top edge on the canvas, so moving the
// meter means changing this sum as well.
constexpr float loudnessBarY = 92 + 20 + 20 + 70 + 8 + 9; // middle of the meter's loudness bar
} // namespace

// Sets theme, tab and loudness first, then renders once and samples that single image. Sample
// points are in design units and pixelAt receives the scale, so the same coordinates serve both
// widths.
TEST_P (EditorLooks, SurfacesPillsAndMeterTakeTheThemeColours)
{
    EditorFixture f;
    f.chooseTheme (GetParam().themeIndex);
    const auto& theme = themes[(size_t) GetParam().themeIndex];
    f.editor->selectTab (tabGlue); // "glue" defaults to DYNAMIC, the third pill
    // Written straight into the processor's meters, so no audio has to be played. On the -24 to -4
    // bar, -14 is halfway, which puts the end of the fill at x 224, between the samples at 100 and
    // 250.
    f.processor.getChain().meters.outputLufs = -14.0f;

    const auto image = f.render (GetParam().width);
    const float scale = (float) GetParam().width / 1040.0f;
    saveScreenshot (image, juce::String ("editor-") + theme.name + "-" + juce::String (GetParam().width));

    // Stops the test here on a wrong size, because the samples below would land on the wrong
    // pixels.
    ASSERT_EQ (image.getWidth(), GetParam().width);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 10, 300, scale), theme.background, 0)) << "window background";
    EXPECT_TRUE (coloursMatch (pixelAt (image, 400, 600, scale), theme.panel)) << "meter panel";
    // This point lies in the strip between the HEAR buttons, which end at y 290, and the tab row,
    // which starts at 340, so no control covers it.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 990, 315, scale), theme.panel)) << "pick panel";
    // The pills start at x 444 and the third one 288 further on; the extra 10 moves the sample
    // just inside its left edge.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 444 + 288 + 10, 479, scale), theme.text)) << "lit DYNAMIC pill";
    EXPECT_TRUE (coloursMatch (pixelAt (image, 444 + 10, 479, scale), theme.raised)) << "unlit OFF pill";
    EXPECT_TRUE (coloursMatch (pixelAt (image, 100, loudnessBarY, scale), theme.accent)) << "loudness fill";
    EXPECT_TRUE (coloursMatch (pixelAt (image, 250, loudnessBarY, scale), theme.raised)) << "loudness track";
    // The area sits between the i button, which ends at x 60, and the preset box, which starts at
    // 376, so neither adds to the count.
    EXPECT_GT (inkPixels (image, {76, 20, 150, 40}, scale, theme.background), 50) << "the AURVEL title";
    EXPECT_GT (inkPixels (image, {718, 172, 280, 50}, scale, theme.panel), 30) << "the LISTEN hint";
}

// Six themes at the design width and at the largest width make twelve runs. The indices are
// written by hand, so a new theme needs its own two entries.
INSTANTIATE_TEST_SUITE_P (AllThemes, EditorLooks,
                          ::testing::Values (Look{0, 1040}, Look{1, 1040}, Look{2, 1040}, Look{3, 1040}, Look{4, 1040},
                                             Look{5, 1040}, Look{0, 2080}, Look{1, 2080}, Look{2, 2080}, Look{3, 2080},
                                             Look{4, 2080}, Look{5, 2080}),
                          lookName);

TEST (EditorMeter, LoudnessBarEndsWhereTheReadingIs)
{
    struct Case
    {
        float lufs;
        float filledX, emptyX; // design x inside and beyond the fill (the bar spans 48 .. 400 for -24 .. -4)
    };
    // The fill ends at 48 + 352 * (lufs + 24) / 20, and each pair of samples brackets that point:
    // -14 gives 224, -8 gives 329.6 and -20 gives 118.4.
    const Case cases[]{{-14.0f, 210.0f, 240.0f}, {-8.0f, 320.0f, 340.0f}, {-20.0f, 110.0f, 130.0f}};

    EditorFixture f;
    const auto& theme = themes[0];
    for (const auto& c : cases)
    {
        f.processor.getChain().meters.outputLufs = c.lufs;
        for (int width : {1040, 2080})
        {
            const auto image = f.render (width);
            const float scale = (float) width / 1040.0f;
            EXPECT_TRUE (coloursMatch (pixelAt (image, c.filledX, loudnessBarY, scale), theme.accent))
                << c.lufs << " LUFS at " << width;
            EXPECT_TRUE (coloursMatch (pixelAt (image, c.emptyX, loudnessBarY, scale), theme.raised))
                << c.lufs << " LUFS at " << width;
        }
    }

    // Far below the bar's lower end of -24. The sample at x 60 is just 12 units from the bar's
    // left edge, so even a fill for about -23.3 would be noticed.
    f.processor.getChain().meters.outputLufs = -70.0f;
    const auto silent = f.render (1040);
    EXPECT_TRUE (coloursMatch (pixelAt (silent, 60, loudnessBarY, 1.0f), theme.raised)) << "no fill in silence";
}

// Checks the same panel before and after picks exist, using one editor, so the second half also
// shows that an open window picks up the change.
TEST (EditorPicks, PanelShowsTheHintUntilPicksExistThenTheCurrentPick)
{
    EditorFixture f;
    const auto& theme = themes[0];

    auto image = f.render (1040);
    saveScreenshot (image, "editor-no-picks");
    EXPECT_TRUE (EditorAccess::pickTitle (*f.editor).isEmpty());
    EXPECT_FALSE (EditorAccess::prevPick (*f.editor).isEnabled());
    EXPECT_FALSE (EditorAccess::nextPick (*f.editor).isEnabled());
    // The area lies between the two arrow buttons, which end at x 752 and start at 964, so with no
    // title it is plain panel and the count must be exactly zero.
    EXPECT_EQ (inkPixels (image, {760, 135, 196, 30}, 1.0f, theme.panel), 0) << "no pick title";

    // Places finished picks directly in the listener, so the test does not depend on a listening
    // run.
    ListenAccess::picks (f.processor.getListen()) = makeTenPicks();
    // The index counts from zero while the texts count from one: index 2 appears as "3/10" and
    // "PICK 3".
    f.processor.selectPick (2);
    image = f.render (1040);
    saveScreenshot (image, "editor-picks");

    EXPECT_EQ (EditorAccess::pickTitle (*f.editor), "3/10  BRIGHT");
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getText(), "PICK 3 BRIGHT");
    EXPECT_TRUE (EditorAccess::prevPick (*f.editor).isEnabled());
    EXPECT_TRUE (EditorAccess::nextPick (*f.editor).isEnabled());
    EXPECT_GT (inkPixels (image, {760, 135, 196, 30}, 1.0f, theme.panel), 40) << "the pick title";
    EXPECT_GT (inkPixels (image, {718, 176, 280, 46}, 1.0f, theme.panel), 40) << "its description";
}

// One point is sampled throughout. It shows the lit tab's colour while unlocked, the background
// colour when locked on the current tab, and the accent when locked on a tab that is not current.
TEST (EditorLocks, PadlockTakesTheBackgroundOnTheCurrentTabAndTheAccentElsewhere)
{
    EditorFixture f;
    f.chooseTheme (1);
    const auto& theme = themes[1];
    // Comes to 516, 359: the EQ tab spans x 444 to 529 and the point is 13 in from its right edge.
    const float padlockX = 444 + 85 - 13, padlockY = 340 + 19; // middle of the EQ tab's padlock body

    auto image = f.render (1040);
    EXPECT_TRUE (coloursMatch (pixelAt (image, padlockX, padlockY, 1.0f), theme.text)) << "lit EQ tab, no padlock";

    EditorAccess::lockButton (*f.editor).triggerClick();
    // The click arrives as a message, so the lock is not set until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    for (int width : {1040, 2080})
    {
        image = f.render (width);
        const float scale = (float) width / 1040.0f;
        saveScreenshot (image, "editor-locked-current-tab-" + juce::String (width));
        EXPECT_TRUE (coloursMatch (pixelAt (image, padlockX, padlockY, scale), theme.background)) << width;
        EXPECT_EQ (EditorAccess::lockButton (*f.editor).getButtonText(), "LOCKED");
        EXPECT_TRUE (EditorAccess::lockButton (*f.editor).getToggleState());
    }

    // Leaves EQ locked and moves to a tab without a lock. The button reflects the current tab, so
    // it has to return to LOCK even though EQ keeps its padlock.
    f.editor->selectTab (tabWidth);
    image = f.render (1040);
    saveScreenshot (image, "editor-locked-other-tab");
    EXPECT_TRUE (coloursMatch (pixelAt (image, padlockX, padlockY, 1.0f), theme.accent)) << "EQ no longer current";
    EXPECT_EQ (EditorAccess::lockButton (*f.editor).getButtonText(), "LOCK");
    EXPECT_FALSE (EditorAccess::lockButton (*f.editor).getToggleState());
    // WIDTH is tab 3 and tabs are 91 apart, so the matching point on it is x 789.
    const float widthPadlockX = 444 + 3 * 91 + 85 - 13;
    EXPECT_TRUE (coloursMatch (pixelAt (image, widthPadlockX, padlockY, 1.0f), theme.text)) << "WIDTH has none";
}

TEST (EditorHelp, DimsTheWholeWindowAndCoversTheSameAreasAtEverySize)
{
    EditorFixture f;
    f.chooseTheme (5);
    const auto& theme = themes[5];
    // Computes the expected colour by laying the translucent background colour over what is
    // underneath, the same blend the dimming should produce.
    const auto dimmed = [&theme] (juce::Colour under)
    { return under.overlaidWith (theme.background.withAlpha (helpDimAlpha)); };

    f.editor->showHelp (true);
    for (int width : {1040, 2080})
    {
        const auto image = f.render (width);
        const float scale = (float) width / 1040.0f;
        saveScreenshot (image, "editor-help-" + juce::String (width));

        EXPECT_TRUE (coloursMatch (pixelAt (image, 500, 50, scale), dimmed (theme.raised))) << "preset box dimmed";
        // Background dimmed with its own colour stays the same, so this corner is compared with
        // the plain theme colour.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 1030, 690, scale), theme.background)) << "bottom corner";
        // Card areas come from the helpCards table, so a card that is moved or added there is
        // checked without changing this loop.
        for (const auto& card : helpCards)
        {
            // Left of the text and clear of the outline.
            EXPECT_TRUE (coloursMatch (
                pixelAt (image, (float) card.area.getX() + 8.0f, (float) card.area.getCentreY(), scale), theme.raised))
                << card.title;
        }
        EXPECT_GT (inkPixels (image, {458, 102, 200, 18}, scale, theme.raised), 20) << "PUSH card title";
        // The button must show its full lit colour, not the dimmed one, which proves that it is
        // drawn above the overlay.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 30, 40, scale), theme.text)) << "the lit i button above it";
    }
}

// The mark is part of the box's text. "DEFAULT *" matches no entry in the list, and a JUCE
// ComboBox reports id 0 in that case, whereas real entries have nonzero ids.
TEST (EditorPresetBox, ShowsTheModifiedMarkOnceAKnobMoves)
{
    EditorFixture f;
    f.render (1040);
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getText(), "DEFAULT");
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getSelectedId(), 1);

    // Changes the parameter through the processor, so the editor has to notice a change that did
    // not come from its own knob.
    setParameter (f.processor, "mid", 2.5f);
    const auto image = f.render (1040);
    saveScreenshot (image, "editor-modified-preset");
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getText(), "DEFAULT *");
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getSelectedId(), 0) << "no entry selected while marked";
    // The area stays inside the box, which spans x 376 to 606 and y 20 to 60, so its outline does
    // not count as ink.
    EXPECT_GT (inkPixels (image, {392, 25, 180, 30}, 1.0f, themes[0].raised), 40) << "the box text";
}

} // namespace aurvel::test
