// The parts the framework draws for the editor (a value box being typed into, the resizing corner) and
// what lies under the help screen, in every theme and at 1x and 2x. The menus and the save dialog need
// a display, so their looks are checked with the window tests.

#include "EditorTestSupport.h"

#include <HelpCards.h>

namespace aurvel::test
{

namespace
{
struct Look
{
    int themeIndex;
    int width;
};

std::string lookName (const ::testing::TestParamInfo<Look>& info)
{
    return std::string (themes[(size_t) info.param.themeIndex].name) + "_" + std::to_string (info.param.width);
}

std::vector<Look> everyThemeAtBothSizes()
{
    std::vector<Look> looks;
    for (int width : {1040, 2080})
        for (int i = 0; i < numThemes; ++i)
            looks.push_back ({i, width});
    return looks;
}

juce::Label* valueBoxOf (Knob& knob)
{
    for (auto* child : knob.getSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

juce::Rectangle<int> toPixels (juce::Rectangle<float> design, float scale)
{
    return design.transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();
}

// A text field shows its selection at half strength while it does not have the keyboard focus.
juce::Colour selectionColour (const juce::TextEditor& field, const Theme& t)
{
    return field.hasKeyboardFocus (true) ? t.line : t.raised.interpolatedWith (t.line, 0.5f);
}

class ThemedDetails : public ::testing::TestWithParam<Look>
{
protected:
    const Theme& theme() const { return themes[(size_t) GetParam().themeIndex]; }
    int width() const { return GetParam().width; }
    float scale() const { return (float) width() / 1040.0f; }
    juce::String suffix() const { return juce::String (theme().name) + "-" + juce::String (width()); }
};

INSTANTIATE_TEST_SUITE_P (AllThemes, ThemedDetails, ::testing::ValuesIn (everyThemeAtBothSizes()), lookName);

// The low knob's value box on the EQ page, in design units.
const juce::Rectangle<float> lowValueBox{446.0f, 510.0f, 110.0f, 26.0f};
} // namespace

TEST_P (ThemedDetails, AValueBoxBeingTypedIntoTakesTheThemeBeforeAndAfterAThemeChange)
{
    // Opened in the theme, and opened in another theme and then changed to it.
    for (bool changed : {false, true})
    {
        SCOPED_TRACE (changed ? "after a theme change" : "opened in the theme");
        storeThemeIndex (changed ? (GetParam().themeIndex + 3) % numThemes : GetParam().themeIndex);
        EditorFixture f;
        f.render (width());
        if (changed)
            f.chooseTheme (GetParam().themeIndex);
        ASSERT_EQ (&EditorAccess::theme (*f.editor), &theme());

        auto* box = valueBoxOf (EditorAccess::knob (*f.editor, "low"));
        ASSERT_NE (box, nullptr);
        box->showEditor();
        auto* field = box->getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        const auto image = f.render (width());
        saveScreenshot (image, "value-box-typing-" + juce::String (changed ? "changed-" : "") + suffix());

        const auto& t = theme();
        const auto b = lowValueBox;
        EXPECT_TRUE (coloursMatch (pixelAt (image, b.getRight() - 8.0f, b.getCentreY(), scale()), t.raised))
            << "the box";
        EXPECT_TRUE (coloursMatch (pixelAt (image, b.getCentreX(), b.getY() + 0.2f, scale()), t.line)) << "its outline";
        const auto inside = toPixels (b.reduced (2.0f), scale());
        EXPECT_GT (countNear (image, inside, t.text, 40), 10 * scale() * scale()) << "the typed text";
        EXPECT_GT (countNear (image, inside, selectionColour (*field, t), 3), 60 * scale() * scale())
            << "the selection behind it";
    }
}

TEST_P (ThemedDetails, TheHelpScreenCoversTheTabsPadlocks)
{
    storeThemeIndex (GetParam().themeIndex);
    EditorFixture f;
    f.editor->showHelp (true);
    const auto unlocked = f.render (width());

    f.processor.toggleTabLock (tabEq); // the current tab
    f.processor.toggleTabLock (tabWidth);
    const auto locked = f.render (width());
    saveScreenshot (locked, "help-over-locked-tabs-" + suffix());

    // The five tabs, not the LOCK button beside them, which lights up and shows dimly past the card's corner.
    const auto tabRow = toPixels ({444.0f, 340.0f, 449.0f, 40.0f}, scale());
    int differing = 0;
    for (int y = tabRow.getY(); y < tabRow.getBottom(); ++y)
        for (int x = tabRow.getX(); x < tabRow.getRight(); ++x)
            if (!coloursMatch (locked.getPixelAt (x, y), unlocked.getPixelAt (x, y), 0))
                ++differing;
    EXPECT_EQ (differing, 0) << "the padlocks show through the help screen";

    f.editor->showHelp (false);
    const auto shown = f.render (width());
    saveScreenshot (shown, "locked-tabs-" + suffix());
    const float padlockY = 340 + 19;
    EXPECT_TRUE (coloursMatch (pixelAt (shown, 444 + 85 - 13, padlockY, scale()), theme().background)) << "EQ";
    EXPECT_TRUE (coloursMatch (pixelAt (shown, 444 + 3 * 91 + 85 - 13, padlockY, scale()), theme().accent)) << "WIDTH";
}

TEST_P (ThemedDetails, TheResizingCornerIsDrawnInTheThemeAndDimmedByTheHelpScreen)
{
    storeThemeIndex (GetParam().themeIndex);
    EditorFixture f;
    const auto plain = f.render (width());
    auto* corner = EditorAccess::resizingCorner (*f.editor);
    ASSERT_NE (corner, nullptr);
    ASSERT_TRUE (corner->isVisible());
    const auto area = corner->getBounds();
    saveScreenshot (plain.getClippedImage (area.expanded (30).getIntersection (plain.getBounds())),
                    "resizing-corner-" + suffix());

    const auto& t = theme();
    EXPECT_GT (countNear (plain, area, t.textFaint, 3), 20) << "its lines";
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Antialiased lines on the background: a mix of the two colours.
            const auto pixel = plain.getPixelAt (x, y);
            const int best = distanceFromBlends (pixel, {{t.background, t.textFaint}});
            ASSERT_LE (best, 6) << "stray colour " << pixel.toDisplayString (false) << " at " << x << ", " << y;
        }

    f.editor->showHelp (true);
    const auto dimmed = f.render (width());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ASSERT_TRUE (coloursMatch (dimmed.getPixelAt (x, y),
                                       plain.getPixelAt (x, y).overlaidWith (t.background.withAlpha (helpDimAlpha))))
                << x << ", " << y;

    f.editor->showHelp (false);
    const auto again = f.render (width());
    EXPECT_EQ (countNear (again, area, t.textFaint, 3), countNear (plain, area, t.textFaint, 3))
        << "back on top once the help closes";
}

} // namespace aurvel::test
