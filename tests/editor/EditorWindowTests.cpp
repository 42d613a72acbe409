// The editor in a real window, used with the mouse and keyboard: pills, knobs and their value boxes,
// the preset menu, the save dialog and the help screen, and the looks of the menus and the dialog.

#include "WindowTestSupport.h"

#include <SaveDialog.h>
#include <UserPresets.h>

namespace aurvel::test
{

namespace
{
// A JUCE slider keeps its text box as a child label and offers no getter for it, so the children
// are searched. Returns null for a slider without a text box.
juce::Label* valueBoxOf (Knob& knob)
{
    for (auto* child : knob.getSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// The open popup menu's window, if there is one.
juce::Component* openMenu()
{
    // A popup menu is a desktop window of its own, not a child of the editor, and JUCE names that
    // window "menu". Hidden windows are passed over, so a menu that has just closed does not count
    // as open.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// The entries' component class is private to JUCE, so an entry is known by the title it gives to
// accessibility clients. The text must match in full; null means there is no such entry.
juce::Component* menuItem (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
    return nullptr;
}

// Only builds the path; whether the file exists is for the caller to check.
juce::File presetFile (const juce::String& name)
{
    return getUserPresetFolder().getChildFile (name + ".aurvel");
}
} // namespace

TEST_F (WindowTest, ClickingAPillWritesTheChoiceAndItLightsOnTheNextTick)
{
    click (centreOf (EditorAccess::tabButton (*editor, tabGlue)));
    ASSERT_EQ (EditorAccess::currentTab (*editor), tabGlue);

    // click() runs the message loop, so a running timer could tick in between and light the pill
    // before the check below.
    editor->stopTimer(); // to see the moment between the click and the next tick
    auto& glue = EditorAccess::pills (*editor, "glue");
    click (centreOf (*glue.getPill (3)));
    // Pills count from 0 and the parameter holds the same index, so pill 3 writes 3.0.
    EXPECT_FLOAT_EQ (rawValue (f->processor, "glue"), 3.0f) << "TIGHT";
    EXPECT_FALSE (glue.getPill (3)->getToggleState()) << "lit on the next tick, not at once";
    editor->timerCallback();
    EXPECT_TRUE (glue.getPill (3)->getToggleState());
    EXPECT_FALSE (glue.getPill (2)->getToggleState());
}

TEST_F (WindowTest, DraggingPushUpRaisesItAndADoubleClickReturnsItToDefault)
{
    auto& push = EditorAccess::knob (*editor, "push");
    // The dial sits above the knob's centre, with the value box below it, so the mouse is aimed 30
    // pixels higher.
    const auto dial = centreOf (push).translated (0.0f, -30.0f);
    drag (dial, dial.translated (0.0f, -100.0f));
    // 100 / 400 * 200 = 50, added to the default of 100. The tolerance of 3 allows for about 6
    // pixels of travel.
    EXPECT_NEAR (rawValue (f->processor, "push"), 150.0f, 3.0f) << "100 pixels of a 400-pixel travel over 0..200 %";

    doubleClick (dial);
    EXPECT_FLOAT_EQ (rawValue (f->processor, "push"), 100.0f);
}

TEST_F (WindowTest, TypedValuesAreReadAndClampedByTheParameter)
{
    struct Case
    {
        int tab;
        const char* id;
        // Each value before differs from the one expected after, so a text that was ignored cannot
        // pass.
        float before;
        const char* typed;
        float after;
        const char* shown;
    };
    // One case for each kind of input: a word that stands for zero, a number above the range (7 is
    // cut to the maximum of 6) and a number typed with its unit.
    const Case cases[]{{tabPunch, "punch", 40.0f, "off", 0.0f, "0%"},
                       {tabEq, "low", -2.0f, "7", 6.0f, "+6.0 DB"},
                       {tabLimit, "ceiling", -1.0f, "-3 dB", -3.0f, "-3.0 DB"}};
    for (const auto& c : cases)
    {
        setParameter (f->processor, c.id, c.before);
        // A knob must be on the visible tab to take a mouse click, so its tab is opened first.
        click (centreOf (EditorAccess::tabButton (*editor, c.tab)));
        auto& knob = EditorAccess::knob (*editor, c.id);
        auto* box = valueBoxOf (knob);
        ASSERT_NE (box, nullptr);
        click (centreOf (*box));
        // Without this stop a click that missed the box would send the typed text elsewhere and
        // fail in a less telling way.
        ASSERT_TRUE (box->isBeingEdited()) << c.id;
        type (c.typed);
        pressKey (juce::KeyPress::returnKey);
        EXPECT_FLOAT_EQ (rawValue (f->processor, c.id), c.after) << c.id << " typed " << c.typed;
        EXPECT_EQ (box->getText(), c.shown);
    }
}

TEST_F (WindowTest, PresetChosenFromTheMenuLoads)
{
    // On a busy machine the framework's menu now and then closes without taking the click (about one
    // run in twenty under full load), as a user would see it close and open it again.
    for (int attempt = 0; attempt < 3 && f->processor.getCurrentPresetName() != "RAP LOUD"; ++attempt)
    {
        click (centreOf (EditorAccess::presetBox (*editor)));
        // The menu opens through the message loop, so its window is there only after the loop has
        // run.
        pump (100);
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << "clicking the box opens its menu";
        auto* item = menuItem (*menu, "RAP LOUD");
        ASSERT_NE (item, nullptr);

        // Taken before the click, which closes the menu, and only once, so a retry does not write
        // the picture again.
        if (attempt == 0)
            saveScreenshot (menu->createComponentSnapshot (menu->getLocalBounds()), "preset-menu");
        clickIn (*menu, *item);
        EXPECT_EQ (openMenu(), nullptr);
    }

    // Repeated after the loop because the loop also ends when all three attempts have failed.
    EXPECT_EQ (f->processor.getCurrentPresetName(), "RAP LOUD");
    EXPECT_FLOAT_EQ (rawValue (f->processor, "push"), 170.0f);
    EXPECT_FLOAT_EQ (rawValue (f->processor, "glue"), 3.0f);
    // The load has already reached the processor; the box takes up the new name on a tick.
    editor->timerCallback();
    EXPECT_EQ (EditorAccess::presetBox (*editor).getText(), "RAP LOUD");
}

TEST_F (WindowTest, ColorMenuChangesTheWholeWindowAndRemembersTheChoice)
{
    click (centreOf (EditorAccess::colorButton (*editor)));
    pump (100);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    auto* light = menuItem (*menu, "LIGHT");
    ASSERT_NE (light, nullptr);
    clickIn (*menu, *light);

    EXPECT_STREQ (EditorAccess::theme (*editor).name, "LIGHT");
    // The fallback of -1 is no theme's index, so a choice that was never stored cannot pass for
    // one.
    EXPECT_EQ (openSettings()->getIntValue ("theme", -1), 5);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // At scale 1 design units are pixels. The first point lies on the bare background and must
    // match exactly; the second, on a panel, gets the usual tolerance.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 10, 300, 1.0f), themes[5].background, 0));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 400, 600, 1.0f), themes[5].panel));

    click (centreOf (EditorAccess::colorButton (*editor)));
    pump (100);
    ASSERT_NE (openMenu(), nullptr);
    pressKey (juce::KeyPress::escapeKey);
    pump (100);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_STREQ (EditorAccess::theme (*editor).name, "LIGHT") << "a dismissed menu changes nothing";
}

TEST_F (WindowTest, ClosingTheWindowWithTheColorsMenuOpenTakesTheMenuAlong)
{
    // Read beforehand, since an earlier test may have stored a theme. The check at the end is that
    // the value stays the same, whatever it is.
    const int storedTheme = openSettings()->getIntValue ("theme", -1);
    click (centreOf (EditorAccess::colorButton (*editor)));
    pump (100);
    ASSERT_NE (openMenu(), nullptr);
    f->editor.reset(); // the menu draws with the editor's look, which goes with it
    // The fixture's plain pointer would otherwise still refer to the destroyed editor.
    editor = nullptr;
    pump (100);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (openSettings()->getIntValue ("theme", -1), storedTheme) << "closing is not a choice";
}

//==============================================================================
class SaveDialogTest : public WindowTest
{
protected:
    // The tests of one process share a home folder, so presets left by another test would change
    // the file counts and names checked here. The folder is removed, not just emptied, which lets
    // a test take its absence as proof that nothing was saved.
    void SetUp() override
    {
        WindowTest::SetUp();
        getUserPresetFolder().deleteRecursively();
    }

    // The window is closed first, so no editor is open when its preset folder disappears.
    void TearDown() override
    {
        WindowTest::TearDown();
        getUserPresetFolder().deleteRecursively();
    }

    // Clicks SAVE and gives the dialog time to appear. The result is null if none opened, so
    // callers check it before use. The dialog belongs to the editor's side; don't delete it.
    juce::AlertWindow* openDialog()
    {
        click (centreOf (EditorAccess::saveButton (*editor)));
        pump (60);
        return EditorAccess::saveDialog (*editor);
    }

    // Dereferences without a check, so the dialog must have a field called "name".
    juce::TextEditor& nameField (juce::AlertWindow& dialog) { return *dialog.getTextEditor ("name"); }

    // Clicks into the name field, selects what it holds and types over it.
    void typeName (juce::AlertWindow& dialog, const juce::String& text)
    {
        // The click gives the field the keyboard focus; without it the keys below would go
        // elsewhere. Select all and backspace then clear the proposed name, which would otherwise
        // mix with the typed one.
        clickIn (dialog, nameField (dialog));
        pressKey ('a', juce::ModifierKeys::commandModifier);
        pressKey (juce::KeyPress::backspaceKey);
        type (text);
    }
};

TEST_F (SaveDialogTest, ReturnSavesTheProposedNameAndTheBoxListsItSelectedUnderYours)
{
    // A change away from the loaded preset makes the box add its star on the next tick. That gives
    // the later check, that saving removes the star, something to remove.
    setParameter (f->processor, "push", 120.0f);
    editor->timerCallback();
    ASSERT_EQ (EditorAccess::presetBox (*editor).getText(), "DEFAULT *");

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getName(), "SAVE PRESET");
    EXPECT_EQ (nameField (*dialog).getText(), "MY AURVEL");
    EXPECT_TRUE (editor->getScreenBounds().contains (dialog->getScreenBounds().getCentre())) << "opens over the editor";
    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "save-dialog");

    // Nothing was clicked or typed in between, so this also shows that the dialog takes the
    // keyboard as soon as it opens.
    pressKey (juce::KeyPress::returnKey);
    pump (60);

    EXPECT_EQ (EditorAccess::saveDialog (*editor), nullptr);
    EXPECT_TRUE (presetFile ("MY AURVEL").existsAsFile());
    EXPECT_EQ (f->processor.getCurrentPresetName(), "MY AURVEL");
    editor->timerCallback();
    auto& box = EditorAccess::presetBox (*editor);
    EXPECT_EQ (box.getText(), "MY AURVEL") << "no modified mark after saving";
    EXPECT_EQ (box.getSelectedId(), 1001);
}

TEST_F (SaveDialogTest, TypedNameIsSavedTrimmedInCapitalsAndSavingAgainReplacesIt)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    typeName (*dialog, "  my song ");
    // The field keeps the text just as typed; trimming and capitals come with saving, which turns
    // it into "MY SONG".
    EXPECT_EQ (nameField (*dialog).getText(), "  my song ");
    pressKey (juce::KeyPress::returnKey);
    pump (60);
    EXPECT_TRUE (presetFile ("MY SONG").existsAsFile());
    EXPECT_EQ (f->processor.getCurrentPresetName(), "MY SONG");

    // A value the first save did not hold, so finding "30.0" in the file at the end proves that
    // the second save wrote it.
    setParameter (f->processor, "push", 30.0f);
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (nameField (*dialog).getText(), "MY SONG") << "the user's own preset is proposed";
    pressKey (juce::KeyPress::returnKey);
    pump (60);
    // One file means that the second save replaced the first instead of adding a numbered copy.
    EXPECT_EQ (getUserPresetFolder().getNumberOfChildFiles (juce::File::findFiles, "*.aurvel"), 1);
    EXPECT_TRUE (presetFile ("MY SONG").loadFileAsString().contains ("\"30.0\""));
}

TEST_F (SaveDialogTest, EscapeAndBlankNamesSaveNothing)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // A name that could well be saved, so that Escape alone is the reason nothing is written.
    typeName (*dialog, "KEEP ME");
    pressKey (juce::KeyPress::escapeKey);
    pump (60);
    EXPECT_EQ (EditorAccess::saveDialog (*editor), nullptr) << "Escape closes the dialog";
    // SetUp removed the folder, so a cancelled dialog must not even have created it.
    EXPECT_FALSE (getUserPresetFolder().exists());
    EXPECT_EQ (f->processor.getCurrentPresetName(), "DEFAULT");

    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    typeName (*dialog, "   ");
    pressKey (juce::KeyPress::returnKey);
    pump (60);
    EXPECT_EQ (EditorAccess::saveDialog (*editor), nullptr);
    // Return on a name of nothing but spaces closes the dialog like a cancel: no preset is listed
    // and the current name stays.
    EXPECT_TRUE (listUserPresets().isEmpty());
    EXPECT_EQ (f->processor.getCurrentPresetName(), "DEFAULT");
}

TEST_F (SaveDialogTest, ASecondSaveWhileTheDialogIsOpenIsIgnored)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    click (centreOf (EditorAccess::saveButton (*editor))); // under the modal dialog: the click does not arrive
    EditorAccess::saveButton (*editor).triggerClick();     // nor does the button's own handler open another
    pump (60);
    EXPECT_EQ (EditorAccess::saveDialog (*editor), dialog);
    // Counts the dialogs on the whole desktop, since the editor reports just one and a second
    // could be open without showing up there.
    int dialogs = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++dialogs;
    EXPECT_EQ (dialogs, 1);

    // The dialog that was already open must still work after the two extra attempts.
    pressKey (juce::KeyPress::returnKey);
    pump (60);
    EXPECT_TRUE (presetFile ("MY AURVEL").existsAsFile());
}

TEST_F (SaveDialogTest, ClosingTheWindowWithTheDialogOpenTakesTheDialogAlong)
{
    ASSERT_NE (openDialog(), nullptr);
    f->editor.reset();
    editor = nullptr;
    pump (60);
    // The editor that could report its dialog is gone, so the desktop is searched for any that
    // stayed behind.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
    EXPECT_FALSE (getUserPresetFolder().exists());
}

//==============================================================================
TEST_F (WindowTest, ClickingADimmedKnobClosesTheHelpAndLeavesTheKnobAlone)
{
    auto& help = EditorAccess::helpButton (*editor);
    click (centreOf (help));
    ASSERT_TRUE (EditorAccess::helpShown (*editor));
    EXPECT_TRUE (help.getToggleState());

    const auto push = centreOf (EditorAccess::knob (*editor, "push")).translated (0.0f, -30.0f);
    // The press closes the help, and the rest of the same gesture must not pass on to the knob now
    // uncovered beneath it.
    drag (push, push.translated (0.0f, -120.0f));
    EXPECT_FALSE (EditorAccess::helpShown (*editor));
    EXPECT_FALSE (EditorAccess::overlay (*editor).isVisible());
    EXPECT_FALSE (help.getToggleState());
    EXPECT_FLOAT_EQ (rawValue (f->processor, "push"), 100.0f) << "the knob under the help took no drag";

    // Opened and closed with the same button: a click on it must reach the button and not the
    // overlay, which also closes on a click.
    click (centreOf (help));
    EXPECT_TRUE (EditorAccess::helpShown (*editor));
    click (centreOf (help));
    EXPECT_FALSE (EditorAccess::helpShown (*editor)) << "i closes the help it opened";
    EXPECT_FALSE (help.getToggleState());

    // From the same point, now with effect: 100 + 100 / 400 * 200 = 150. This shows that the
    // earlier drag was aimed at the dial and that the help was what stopped it.
    drag (push, push.translated (0.0f, -100.0f));
    EXPECT_NEAR (rawValue (f->processor, "push"), 150.0f, 3.0f) << "with the help closed the knob turns again";
}

//==============================================================================
// Opened in each theme, as a user who chose it earlier opens the window.
class ThemedWindowTest : public WindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Stored before the base class opens the window, because the editor must find the choice
        // already there.
        storeThemeIndex (GetParam());
        WindowTest::SetUp();
    }

    const Theme& theme() const { return themes[(size_t) GetParam()]; }
    void expectMenuInTheTheme (juce::Component& opener, const juce::String& name, int headings);
};

// The range leaves out its end, so the indices run from 0 to numThemes - 1. The theme's name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (AllThemes, ThemedWindowTest, ::testing::Range (0, numThemes),
                          [] (const auto& info) { return std::string (themes[(size_t) info.param].name); });

// Opens the menu of `opener` at both window sizes and checks that it is drawn in the theme alone, with
// `headings` section headings in the faint colour.
void ThemedWindowTest::expectMenuInTheTheme (juce::Component& opener, const juce::String& name, int headings)
{
    const auto& t = theme();
    // The design width and twice that, so the menu is expected at scale 1 and scale 2.
    for (int width : {1040, 2080})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width * AurvelEditor::designHeight / AurvelEditor::designWidth);
        pump (100);
        click (centreOf (opener));
        pump (100);
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);

        const float scale = menu->getDesktopScaleFactor();
        EXPECT_NEAR (scale, (float) width / 1040.0f, 0.01f) << "the menu scales with the window";
        // Rendered at the menu's own desktop scale, so the picture has the pixels the user sees
        // and the limits below can be set in them.
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, scale);
        saveScreenshot (image, name + "-" + juce::String (t.name) + "-" + juce::String (width));

        // Six pixels in from the right edge at half height, away from the border and the entries'
        // text.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (image.getWidth() - 6, image.getHeight() / 2), t.raised))
            << "the menu's own fill, not the framework's";
        // The limit grows with the headings: more than 20 faint pixels for one, more than 40 for
        // two.
        EXPECT_GT (countNear (image, image.getBounds(), t.textFaint, 8), 20 * headings) << "the headings";
        int ink = 0, strays = 0;
        juce::String first;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Ink is whatever stands out clearly from the fill. Without this count a menu that
                // drew no entries would have no stray pixels either and would pass.
                ink += colourDistance (pixel, t.raised) > 60 ? 1 : 0;
                // Smoothed edges are mixtures of two colours, so a pixel may lie anywhere between
                // the two of a listed pair, give or take 12. The strays are counted only after
                // that test has failed, and just the first is written down for the message.
                if (distanceFromBlends (
                        pixel, {{t.raised, t.text}, {t.raised, t.textFaint}, {t.raised, t.line}, {t.line, t.text}}) >
                        12 &&
                    strays++ == 0)
                    first << x << ", " << y << ": " << pixel.toDisplayString (false);
            }
        // Area grows with the square of the scale: 150 pixels at scale 1, 600 at scale 2.
        EXPECT_GT (ink, 150 * scale * scale) << "the entries";
        EXPECT_EQ (strays, 0) << "first pixel in no colour of the theme at " << first;

        // Closed before the next width, and checked with a stop, since otherwise openMenu() could
        // hand the next round the old menu.
        pressKey (juce::KeyPress::escapeKey);
        pump (100);
        ASSERT_EQ (openMenu(), nullptr);
    }
}

TEST_P (ThemedWindowTest, TheColorsMenuIsDrawnInTheEditorsLookAtEitherSize)
{
    expectMenuInTheTheme (EditorAccess::colorButton (*editor), "colors-menu", 1);
}

TEST_P (ThemedWindowTest, ThePresetMenuAndItsHeadingsAreDrawnInTheEditorsLookAtEitherSize)
{
    getUserPresetFolder().deleteRecursively();
    ASSERT_TRUE (saveUserPreset (f->processor, "MY MIX"));
    // The preset was saved past the editor, so its menu has to be rebuilt to list it.
    editor->refreshPresetMenu();
    // Two headings are expected because a preset of the user's own is now listed beside the
    // built-in ones.
    expectMenuInTheTheme (EditorAccess::presetBox (*editor), "preset-menu", 2);
    getUserPresetFolder().deleteRecursively();
}

TEST_P (ThemedWindowTest, TheSaveDialogsFieldIsUnderlinedAndHighlightedInTheTheme)
{
    click (centreOf (EditorAccess::saveButton (*editor)));
    pump (60);
    auto* dialog = EditorAccess::saveDialog (*editor);
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor (saveDialogNameField);
    ASSERT_NE (field, nullptr);
    clickIn (*dialog, *field);
    field->selectAll();
    // JUCE draws the selection of a text editor without focus fainter, so the highlight would miss
    // its theme colour.
    ASSERT_TRUE (field->hasKeyboardFocus (true));

    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
    saveScreenshot (image, "save-dialog-" + juce::String (theme().name));

    const auto& t = theme();
    const auto area = field->getBounds();
    // The field is a direct child of the dialog, so its bounds can be used as they are in the
    // dialog's picture. The underline is the lowest row of pixels inside them.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (area.getCentreX(), area.getBottom() - 1), t.line)) << "the underline";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (area.getRight() - 6, area.getCentreY()), t.raised)) << "the field";
    // The underline has the same colour as the selection; taking one pixel off each side keeps it
    // out of the count.
    EXPECT_GT (countNear (image, area.reduced (1), t.line, 3), 150) << "the selection behind the name";
    // The wide tolerance of 40 takes in thin letter strokes, which smoothing blends with what is
    // behind them.
    EXPECT_GT (countNear (image, area.reduced (1), t.text, 40), 20) << "the name";
}

} // namespace aurvel::test
