// The preset box: its sections and identifiers, which entry is selected, and what choosing one loads.

#include "EditorTestSupport.h"

#include <PresetMenu.h>
#include <SaveDialog.h>
#include <UserPresets.h>

namespace aurvel::test
{

namespace
{
// One line of the menu, cut down to what the tests compare. Headings and items go into the same
// flat list, so a single vector comparison checks names, identifiers, order and grouping together.
struct Entry
{
    juce::String text;
    int id; // 0 for a section heading
    bool operator== (const Entry& other) const { return text == other.text && id == other.id; }
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, so a
// mismatch reads "LOUD #1001" instead of a dump of bytes. It has to stay in the same namespace as
// Entry.
void PrintTo (const Entry& e, std::ostream* os)
{
    *os << e.text << " #" << e.id;
}

std::vector<Entry> menuEntries (juce::ComboBox& box)
{
    std::vector<Entry> entries;
    // The iterator stands before the first item until next() is called, and as built here it does
    // not go into submenus.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({item.text, item.isSectionHeader ? 0 : item.itemID});
    }
    return entries;
}

// The user picking an entry from the open menu: the box changes its selection and notifies.
void choose (juce::ComboBox& box, int id)
{
    // The synchronous notification runs the box's listeners before this returns, so a test can
    // look at the processor on the next line. Selecting the entry that is already selected, with
    // its text unchanged, notifies nobody.
    box.setSelectedId (id, juce::sendNotificationSync);
}

// A preset file written as the save operation writes one, with push at `push`.
void writeUserPreset (const juce::String& name, float push)
{
    // A processor of its own keeps the one under test untouched: the file holds this instance's
    // state, with push as the one value set here.
    AurvelProcessor source;
    setParameter (source, "push", push);
    // A failed assertion leaves this helper only. The calling test is marked as failed but carries
    // on.
    ASSERT_TRUE (saveUserPreset (source, name));
}

void removeUserPresets()
{
    // The whole folder goes, with whatever is in it. Tests call this before building the fixture,
    // so that files left by an interrupted run cannot appear in the menu, and those that write
    // presets clear up again afterwards.
    getUserPresetFolder().deleteRecursively();
}

// The expected built-in section. Identifiers count from 1 in the order of the factory list, as a
// combo box keeps 0 for "nothing selected", so an entry's identifier is its program index plus
// one: program 3 is entry 4.
std::vector<Entry> builtInEntries()
{
    std::vector<Entry> entries{{"BUILT IN", 0}};
    int id = 1;
    for (const auto& preset : getFactoryPresets())
        entries.push_back ({preset.name, id++});
    return entries;
}
} // namespace

TEST (PresetMenu, FreshInstanceListsTheBuiltInPresetsWithDefaultSelected)
{
    removeUserPresets();
    EditorFixture f;
    auto& box = EditorAccess::presetBox (*f.editor);
    EXPECT_EQ (menuEntries (box), builtInEntries()) << "no YOURS heading without user presets";
    // The list above is built from the same factory presets as the expectation, so it would still
    // match if some were lost. The fixed count catches that.
    EXPECT_EQ (EditorAccess::builtInCount (*f.editor), 10);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), "DEFAULT");
}

TEST (PresetMenu, UserPresetsFollowUnderYoursAndANameInBothSectionsSelectsTheUsersOne)
{
    removeUserPresets();
    // Written out of order and in mixed case, so the expected list below shows both the sorting
    // and the capitals: "zed" is written first but comes last, as ZED with 1003.
    writeUserPreset ("zed", 20.0f);
    writeUserPreset ("LOUD", 150.0f);
    writeUserPreset ("my mix", 40.0f);

    EditorFixture f;
    auto& box = EditorAccess::presetBox (*f.editor);
    auto expected = builtInEntries();
    // Identifiers of user presets start at 1001, well clear of the built-in 1 to 10.
    expected.insert (expected.end(), {{"YOURS", 0}, {"LOUD", 1001}, {"MY MIX", 1002}, {"ZED", 1003}});
    EXPECT_EQ (menuEntries (box), expected);

    choose (box, 4); // the built-in LOUD
    EXPECT_EQ (f.processor.getCurrentPresetName(), "LOUD");
    EXPECT_EQ (f.processor.getCurrentProgram(), 3);
    // Both presets are called LOUD, so the name cannot tell which one was loaded. Push can: 130 is
    // the built-in one, 150 the user's.
    EXPECT_FLOAT_EQ (rawValue (f.processor, "push"), 130.0f);
    EXPECT_EQ (box.getSelectedId(), 4) << "the chosen entry stays selected until the box is refilled";

    // The old editor is destroyed by this assignment and its box with it, so `box` must not be
    // used from here on. The lines below fetch the new editor's box each time.
    f.editor = std::make_unique<AurvelEditor> (f.processor); // the window opened again
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getSelectedId(), 1001) << "the last entry of that name wins";
    EXPECT_EQ (EditorAccess::presetBox (*f.editor).getText(), "LOUD");

    removeUserPresets();
}

TEST (PresetMenu, ChoosingEntriesLoadsThemAndTheMarkedPresetCanBeReloaded)
{
    removeUserPresets();
    writeUserPreset ("my mix", 40.0f);
    EditorFixture f;
    auto& box = EditorAccess::presetBox (*f.editor);

    choose (box, 5); // RAP LOUD
    EXPECT_EQ (f.processor.getCurrentPresetName(), "RAP LOUD");
    EXPECT_FLOAT_EQ (rawValue (f.processor, "drive"), 20.0f);

    choose (box, 1001);
    EXPECT_EQ (f.processor.getCurrentPresetName(), "MY MIX");
    EXPECT_FLOAT_EQ (rawValue (f.processor, "push"), 40.0f);
    EXPECT_EQ (f.processor.getCurrentProgram(), 4) << "a user preset leaves the host program alone";
    // The test does not run the message loop, so it calls the timer by hand to make the box catch
    // up with the processor.
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "MY MIX");

    setParameter (f.processor, "push", 90.0f);
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "MY MIX *");
    // The marked text is not the text of an entry, so nothing counts as selected. That is what
    // lets the next choice of 1001 be a change, and so load the preset again.
    EXPECT_EQ (box.getSelectedId(), 0);

    choose (box, 1001);
    EXPECT_FLOAT_EQ (rawValue (f.processor, "push"), 40.0f) << "choosing the marked preset loads it again";
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "MY MIX");
    EXPECT_EQ (box.getSelectedId(), 1001);

    // No refresh follows this change, so the box still has 1001 selected. Choosing 1001 is then no
    // change, no notification goes out, and push stays at 90.
    setParameter (f.processor, "push", 90.0f);
    choose (box, 1001);
    EXPECT_FLOAT_EQ (rawValue (f.processor, "push"), 90.0f) << "the selected entry again loads nothing";

    removeUserPresets();
}

TEST (PresetMenu, AFailedLoadIsUndoneByTheNextRefresh)
{
    removeUserPresets();
    writeUserPreset ("GONE", 10.0f);
    EditorFixture f;
    auto& box = EditorAccess::presetBox (*f.editor);
    // The file goes after the menu has listed it, which leaves an entry whose load must fail.
    removeUserPresets();

    choose (box, 1001);
    EXPECT_EQ (f.processor.getCurrentPresetName(), "DEFAULT");
    EXPECT_EQ (box.getText(), "GONE") << "the box briefly shows the chosen name";
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "DEFAULT");
    EXPECT_EQ (box.getSelectedId(), 1);
    // The refresh also lists the presets again: GONE has disappeared, and the YOURS heading with
    // it.
    EXPECT_EQ (menuEntries (box), builtInEntries());
}

TEST (PresetMenu, BoxShowsWhateverTheProcessorLoadedLast)
{
    EditorFixture f;
    auto& box = EditorAccess::presetBox (*f.editor);

    // This goes past the box, so the timer has to bring the change in. Program 7 is entry 8.
    f.processor.applyProgram (7);
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "WARM");
    EXPECT_EQ (box.getSelectedId(), 8);

    // A state saved elsewhere, restored here, names a preset that is not in the menu.
    AurvelProcessor other;
    other.setCurrentPresetName ("PICK 4 PUNCHY");
    juce::MemoryBlock state;
    other.getStateInformation (state);
    f.processor.setStateInformation (state.getData(), (int) state.getSize());
    f.editor->timerCallback();
    EXPECT_EQ (box.getText(), "PICK 4 PUNCHY");
    // The name is shown although no entry has it, and the selection is therefore empty.
    EXPECT_EQ (box.getSelectedId(), 0);
}

TEST (PresetMenu, ProposedNameKeepsTheUsersOwnMyPresets)
{
    struct Case
    {
        const char* current;
        const char* proposed;
    };
    // A name is kept when it starts with "MY " in capitals and with the space. "my mix" fails on
    // case and "MYMIX" on the space, while "MY " passes with nothing after it.
    const Case cases[]{{"LOUD", "MY AURVEL"},  {"MY MIX", "MY MIX"},         {"my mix", "MY AURVEL"},
                       {"MYMIX", "MY AURVEL"}, {"PICK 2 WARM", "MY AURVEL"}, {"MY ", "MY "}};
    for (const auto& c : cases)
        EXPECT_EQ (proposedPresetName (c.current), c.proposed) << c.current;
}

} // namespace aurvel::test
