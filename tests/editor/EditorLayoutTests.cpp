// Where every control sits on the design canvas, how the window scales, and what each tab shows.

#include "EditorTestSupport.h"

namespace aurvel::test
{

namespace
{
// One row of the expected layout, in units of the 1040 x 700 design canvas.
struct Placement
{
    const char* what;
    // A getter instead of a reference, so the table can be built without an editor and applied to
    // whichever one a test has open.
    std::function<juce::Component&(AurvelEditor&)> component;
    juce::Rectangle<int> bounds;
};

// Lists 34 placements: 14 written out and 20 computed in the loops below. Controls of different
// tabs may overlap, such as "low" and "wlow", which both start at 444, 382, because one tab page
// is visible at a time.
std::vector<Placement> designPlacements()
{
    using A = EditorAccess;
    std::vector<Placement> table{
        {"i", [] (AurvelEditor& e) -> juce::Component& { return A::helpButton (e); }, {24, 22, 36, 36}},
        {"preset box", [] (AurvelEditor& e) -> juce::Component& { return A::presetBox (e); }, {376, 20, 230, 40}},
        {"SAVE", [] (AurvelEditor& e) -> juce::Component& { return A::saveButton (e); }, {616, 20, 90, 40}},
        {"LISTEN", [] (AurvelEditor& e) -> juce::Component& { return A::listenButton (e); }, {716, 20, 190, 40}},
        {"COLOR", [] (AurvelEditor& e) -> juce::Component& { return A::colorButton (e); }, {916, 20, 100, 40}},
        {"meter", [] (AurvelEditor& e) -> juce::Component& { return A::meter (e); }, {24, 92, 400, 560}},
        {"PUSH", [] (AurvelEditor& e) -> juce::Component& { return A::knob (e, "push"); }, {444, 92, 246, 240}},
        {"<", [] (AurvelEditor& e) -> juce::Component& { return A::prevPick (e); }, {712, 130, 40, 40}},
        {">", [] (AurvelEditor& e) -> juce::Component& { return A::nextPick (e); }, {964, 130, 40, 40}},
        {"LOCK", [] (AurvelEditor& e) -> juce::Component& { return A::lockButton (e); }, {906, 340, 110, 40}},
        {"PUNCH knob", [] (AurvelEditor& e) -> juce::Component& { return A::knob (e, "punch"); }, {630, 382, 200, 180}},
        {"GLUE pills", [] (AurvelEditor& e) -> juce::Component& { return A::pills (e, "glue"); }, {444, 432, 572, 70}},
        {"LIMITER pills",
         [] (AurvelEditor& e) -> juce::Component& { return A::pills (e, "limit"); },
         {826, 422, 190, 70}},
        {"TARGET pills",
         [] (AurvelEditor& e) -> juce::Component& { return A::pills (e, "target"); },
         {444, 538, 572, 66}},
    };
    // The buttons start at x 712, 812 and 912 and are 94 wide, which leaves gaps of 6. The index
    // is captured by value because the lambda runs long after the loop has ended.
    for (int i = 0; i < 3; ++i)
        table.push_back ({"HEAR",
                          [i] (AurvelEditor& e) -> juce::Component& { return A::hearButton (e, i); },
                          {712 + 100 * i, 254, 94, 36}});
    // Steps of 91 with buttons 85 wide, so the gaps are 6 and the last tab ends at 893, short of
    // LOCK at 906.
    const int tabX[]{444, 535, 626, 717, 808};
    for (int i = 0; i < 5; ++i)
        table.push_back (
            {"tab", [i] (AurvelEditor& e) -> juce::Component& { return A::tabButton (e, i); }, {tabX[i], 340, 85, 40}});
    // Five columns of 114 run from 444 to 1014. The lambda copies the pointer out of this local
    // array; the string literal it points to outlives the function, the array does not.
    const char* eq[]{"low", "lowmid", "mid", "presence", "air"};
    for (int i = 0; i < 5; ++i)
        table.push_back ({eq[i],
                          [id = eq[i]] (AurvelEditor& e) -> juce::Component& { return A::knob (e, id); },
                          {444 + 114 * i, 382, 114, 180}});
    // Four columns of 143 fill 444 to 1016, the same span as the GLUE pills.
    const char* width[]{"wlow", "wlowmid", "whimid", "whigh"};
    for (int i = 0; i < 4; ++i)
        table.push_back ({width[i],
                          [id = width[i]] (AurvelEditor& e) -> juce::Component& { return A::knob (e, id); },
                          {444 + 143 * i, 382, 143, 180}});
    // Three columns of 120 end at 804, which leaves room for the LIMITER pills starting at 826.
    const char* limit[]{"ceiling", "drive", "mix"};
    for (int i = 0; i < 3; ++i)
        table.push_back ({limit[i],
                          [id = limit[i]] (AurvelEditor& e) -> juce::Component& { return A::knob (e, id); },
                          {444 + 120 * i, 382, 120, 150}});
    return table;
}
} // namespace

// Scaling is expected to live in each control's transform while its bounds stay in design units.
// At width 780 the scale is 0.75, so SAVE keeps bounds starting at x 616 with width 90 but appears
// on screen from 462 to 529.5.
TEST (EditorLayout, EveryControlKeepsItsDesignBoundsAndScalesWithTheWindow)
{
    EditorFixture f;
    // One editor goes through all four widths, so each size is also reached by resizing from the
    // one before. The outer two are the window's width limits.
    for (int width : {780, 1040, 1560, 2080})
    {
        const auto image = f.render (width);
        if (width == 780)
            saveScreenshot (image, "editor-780");
        const float scale = (float) width / 1040.0f;
        EXPECT_FLOAT_EQ (EditorAccess::scale (*f.editor), scale);
        for (const auto& p : designPlacements())
        {
            auto& c = p.component (*f.editor);
            EXPECT_EQ (c.getBounds(), p.bounds) << p.what << " at " << width;
            EXPECT_EQ (c.getTransform(), juce::AffineTransform::scale (scale)) << p.what << " at " << width;
            // Maps the control's own rectangle through its transform into editor coordinates.
            // Floats keep half-pixel edges such as 529.5, which integer rectangles would round
            // away.
            const auto onScreen = f.editor->getLocalArea (&c, c.getLocalBounds().toFloat());
            const auto expected = p.bounds.toFloat() * scale;
            EXPECT_NEAR (onScreen.getX(), expected.getX(), 0.01f) << p.what << " on screen at " << width;
            EXPECT_NEAR (onScreen.getY(), expected.getY(), 0.01f) << p.what << " on screen at " << width;
            EXPECT_NEAR (onScreen.getRight(), expected.getRight(), 0.01f) << p.what << " on screen at " << width;
            EXPECT_NEAR (onScreen.getBottom(), expected.getBottom(), 0.01f) << p.what << " on screen at " << width;
        }
        // The overlay is the exception to the scaling rule: its bounds follow the real window
        // size, so a transform on top would scale it twice.
        auto& overlay = EditorAccess::overlay (*f.editor);
        EXPECT_EQ (overlay.getBounds(), f.editor->getLocalBounds()) << "the overlay covers the window unscaled";
        EXPECT_TRUE (overlay.getTransform().isIdentity());
    }
}

// The limits follow from the design size: 0.75 times 1040 x 700 is 780 x 525, and twice it is 1400
// high and 2080 wide.
TEST (EditorLayout, WindowKeepsItsAspectRatioBetweenThreeQuartersAndTwiceTheDesignSize)
{
    EditorFixture f;
    EXPECT_EQ (f.editor->getWidth(), 1040);
    EXPECT_EQ (f.editor->getHeight(), 700);
    EXPECT_TRUE (f.editor->isResizable());

    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 780);
    EXPECT_EQ (constrainer->getMinimumHeight(), 525);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2080);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1400);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1040.0 / 700.0);

    // What a host asking for other sizes gets from the constrainer.
    const juce::Rectangle<int> asked[]{{0, 0, 300, 200}, {0, 0, 5000, 1000}, {0, 0, 1300, 1300}};
    // Copied by value because checkBounds changes the rectangle in place.
    for (auto bounds : asked)
    {
        // The flags stand for top, left, bottom and right, so this acts as a drag of the bottom
        // right corner. The ratio is compared with a tolerance because the result has whole-pixel
        // sides.
        constrainer->checkBounds (bounds, f.editor->getBounds(), {}, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 780);
        EXPECT_LE (bounds.getWidth(), 2080);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1040.0 / 700.0, 0.01) << bounds.toString();
    }
}

// Pins which label belongs to which index, from 0 for EQ to 4 for LIMIT; the next test picks its
// tabs by index alone.
TEST (EditorLayout, TheTabButtonsReadEqPunchGlueWidthLimitInLockBitOrder)
{
    EditorFixture f;
    const char* const names[]{"EQ", "PUNCH", "GLUE", "WIDTH", "LIMIT"};
    for (int i = 0; i < numTabs; ++i)
        EXPECT_EQ (EditorAccess::tabButton (*f.editor, i).getButtonText(), juce::String (names[i])) << i;
}

TEST (EditorLayout, EachTabShowsOnlyItsOwnControlsAndLightsOnlyItsButton)
{
    EditorFixture f;
    EXPECT_EQ (EditorAccess::currentTab (*f.editor), 0) << "a new editor opens on EQ";
    // Starts away from tab 0 so that the first click has to change something. The last two values
    // are clamped before the click, so they press buttons 4 and 0 again.
    for (int shown : {4, 1, 3, 2, 0, 7, -2})
    {
        EditorAccess::tabButton (*f.editor, juce::jlimit (0, 4, shown)).triggerClick();
        // triggerClick posts a message instead of calling the handler directly, so the tab does
        // not change until the message loop has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        const int tab = juce::jlimit (0, 4, shown);
        EXPECT_EQ (EditorAccess::currentTab (*f.editor), tab);
        for (int i = 0; i < numTabs; ++i)
        {
            EXPECT_EQ (EditorAccess::tabButton (*f.editor, i).getToggleState(), i == tab) << "tab button " << i;
            // Walks all pages, not just the shown one, so a control left visible from the previous
            // tab is caught.
            for (auto* c : EditorAccess::tabPage (*f.editor, i))
                EXPECT_EQ (c->isVisible(), i == tab) << "page " << i << " while " << tab << " is shown";
        }
        EXPECT_TRUE (EditorAccess::knob (*f.editor, "push").isVisible()) << "PUSH is on every tab";
    }

    // No button carries index 9, so clamping in the editor itself is tested by calling selectTab
    // directly.
    f.editor->selectTab (9);
    EXPECT_EQ (EditorAccess::currentTab (*f.editor), 4) << "out-of-range tabs clamp";
    // The visibility loop above would pass on an empty page, so the sizes are checked separately.
    EXPECT_EQ (EditorAccess::tabPage (*f.editor, tabLimit).size(), 5u);
    EXPECT_EQ (EditorAccess::tabPage (*f.editor, tabEq).size(), 5u);
}

// With nothing stored the editor should open in GOLD. Stored 9 lies past the end and gives the
// last theme, LIGHT; -3 gives the first, GOLD; 2 is in range and gives RED.
TEST (EditorTheme, OpensInTheStoredThemeClampedToTheTable)
{
    struct Case
    {
        juce::var stored;
        const char* theme;
    };
    const Case cases[]{{juce::var(), "GOLD"}, {9, "LIGHT"}, {-3, "GOLD"}, {2, "RED"}};
    for (const auto& c : cases)
    {
        {
            // The inner block destroys this settings object before the fixture creates the editor,
            // so the value is in place when the editor opens.
            auto settings = openSettings();
            // A void case removes the key, since a value left by an earlier case or run would
            // otherwise be found.
            if (c.stored.isVoid())
                settings->removeValue ("theme");
            else
                settings->setValue ("theme", c.stored);
        }
        EditorFixture f;
        EXPECT_STREQ (EditorAccess::theme (*f.editor).name, c.theme) << c.stored.toString();
        const auto image = f.render (1040);
        // Design x 10 lies left of the meter, which starts at 24, so the pixel shows bare window
        // background and has to match exactly. The search result is dereferenced directly, so a
        // case must name a theme that is in the table.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 10, 300, 1.0f),
                                   std::find_if (themes.begin(), themes.end(),
                                                 [&c] (const Theme& t) { return juce::String (t.name) == c.theme; })
                                       ->background,
                                   0));
    }
}

} // namespace aurvel::test
