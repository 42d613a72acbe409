// The six themes, the per-user file that remembers the chosen one, and the COLORS menu.

#include "LookTestSupport.h"

#include <Knob.h>

#include <gtest/gtest.h>

namespace aurvel::test
{
namespace
{

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The test main sets XDG_CONFIG_HOME to the scratch home's .config.
juce::File expectedSettingsFile()
{
    return homeFolder().getChildFile (".config/Kestrow/Aurvel.settings");
}

juce::File legacySettingsFile()
{
    return homeFolder().getChildFile ("Kestrow/Aurvel.settings");
}

// Sets XDG_CONFIG_HOME for one scope and puts the test main's value back after it.
struct ConfigHome
{
    explicit ConfigHome (const char* value)
    {
        if (value != nullptr)
            setenv ("XDG_CONFIG_HOME", value, 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }
    ~ConfigHome() { setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1); }

    // Initialised before the constructor body runs, so it holds the value from before the change.
    const juce::String saved = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
};

void writeStoredValue (const juce::var& value)
{
    auto settings = openSettings();
    // setValue() alone only schedules a save. The PropertiesFile writes pending changes when it is
    // destroyed, so the value is on disk once this function returns.
    settings->setValue ("theme", value);
}

// Starts and ends each test with neither settings file present. Both have to go, because loading
// falls back to the home folder's file when the new one is missing, and a leftover would supply a
// theme.
class ThemeSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        expectedSettingsFile().deleteFile();
        legacySettingsFile().deleteFile();
    }
    void TearDown() override
    {
        expectedSettingsFile().deleteFile();
        legacySettingsFile().deleteFile();
    }
};

} // namespace

TEST (ThemeSettingsLocation, IsInTheScratchHomesConfigFolder)
{
    // The test main points HOME at a scratch folder; anything else would mean the user's file is at risk.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (home.getFullPathName().startsWith ("/tmp/aurvel-look-home-"));

    EXPECT_EQ (openSettings()->getFile(), expectedSettingsFile());
    EXPECT_EQ (legacyThemeSettingsFile(), legacySettingsFile());

    const auto options = settingsOptions();
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (ThemeSettingsLocation, FollowsTheDesktopsConfigFolder)
{
    // Held in a named String because the table keeps the raw pointer from toRawUTF8(), which has
    // to stay valid for the whole loop.
    const auto scratchConfig = homeFolder().getChildFile ("elsewhere").getFullPathName();
    const struct
    {
        const char* configHome;
        juce::File expected;
    } cases[] = {
        {scratchConfig.toRawUTF8(), juce::File (scratchConfig).getChildFile ("Kestrow/Aurvel.settings")},
        {nullptr, homeFolder().getChildFile (".config/Kestrow/Aurvel.settings")},
        {"", homeFolder().getChildFile (".config/Kestrow/Aurvel.settings")},
        {"relative/config", homeFolder().getChildFile (".config/Kestrow/Aurvel.settings")},
    };
    for (const auto& c : cases)
    {
        const ConfigHome configHome (c.configHome);
        EXPECT_EQ (themeSettingsFile(), c.expected) << (c.configHome == nullptr ? "(unset)" : c.configHome);
    }
}

// The stored numbers show which file was read: 3 in the home folder's file loads as MINT and
// creates the new file, then 1 in the new file loads as ICE although the old one still says 3.
TEST_F (ThemeSettings, AFileLeftInTheHomeByAnEarlierBuildIsCarriedOverOnce)
{
    ASSERT_TRUE (legacySettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (legacySettingsFile().replaceWithText (
        R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="theme" val="3"/></PROPERTIES>)"));

    EXPECT_STREQ (loadStoredTheme()->name, "MINT");
    EXPECT_TRUE (expectedSettingsFile().existsAsFile());

    // From then on the new file rules, and the old one is left as it was.
    storeThemeIndex (1);
    EXPECT_STREQ (loadStoredTheme()->name, "ICE");
    EXPECT_TRUE (legacySettingsFile().existsAsFile());
    legacySettingsFile().deleteFile();
    EXPECT_STREQ (loadStoredTheme()->name, "ICE");
}

TEST_F (ThemeSettings, MissingFileGivesGoldAndReadingCreatesNothing)
{
    EXPECT_EQ (loadStoredTheme(), &themes[0]);
    EXPECT_STREQ (loadStoredTheme()->name, "GOLD");
    EXPECT_FALSE (expectedSettingsFile().exists());
}

// Numbers past either end go to the nearest theme, so 9 gives index 5 and -3 gives index 0; text
// without a number ends at GOLD, as 0 does.
TEST_F (ThemeSettings, StoredValuesAreClampedToATheme)
{
    const struct
    {
        juce::var stored;
        const char* expected;
    } cases[] = {
        {0, "GOLD"},  {1, "ICE"},   {2, "RED"},   {3, "MINT"},         {4, "VIOLET"},
        {5, "LIGHT"}, {9, "LIGHT"}, {-3, "GOLD"}, {"rubbish", "GOLD"},
    };

    for (const auto& c : cases)
    {
        writeStoredValue (c.stored);
        EXPECT_STREQ (loadStoredTheme()->name, c.expected) << c.stored.toString();
    }
}

TEST_F (ThemeSettings, TheKeyIsCaseSensitive)
{
    auto settings = openSettings();
    settings->setValue ("Theme", 5);
    // Destroying the object writes "Theme" to disk before loadStoredTheme() opens the file. A
    // lookup that ignored case would then give LIGHT, index 5, instead of the default.
    settings.reset();
    EXPECT_STREQ (loadStoredTheme()->name, "GOLD");
}

TEST_F (ThemeSettings, StoringWritesTheFileAtOnce)
{
    storeThemeIndex (4);
    ASSERT_TRUE (expectedSettingsFile().existsAsFile());

    // Reads the XML directly and without waiting, so a save left to the 3000 ms timer would fail
    // the test.
    const auto xml = juce::XmlDocument::parse (expectedSettingsFile());
    ASSERT_NE (xml, nullptr);
    const auto* entry = xml->getChildByAttribute ("name", "theme");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getIntAttribute ("val", -1), 4);
}

//==============================================================================
TEST (ColorsMenu, ListsEveryThemeUnderItsHeaderWithTheCurrentOneTicked)
{
    for (int current = 0; current < numThemes; ++current)
    {
        const auto menu = buildColorsMenu (&themes[(size_t) current]);
        juce::PopupMenu::MenuItemIterator items (menu);

        ASSERT_TRUE (items.next());
        EXPECT_TRUE (items.getItem().isSectionHeader);
        EXPECT_EQ (items.getItem().text, "COLORS");

        // Needs an entry for each theme, as the loop indexes it up to numThemes - 1.
        const char* names[] = {"GOLD", "ICE", "RED", "MINT", "VIOLET", "LIGHT"};
        for (int i = 0; i < numThemes; ++i)
        {
            ASSERT_TRUE (items.next());
            const auto& item = items.getItem();
            // IDs start at 1 because PopupMenu reports 0 when it is dismissed;
            // applyThemeMenuResult() has to take the 1 off again.
            EXPECT_EQ (item.itemID, i + 1);
            EXPECT_EQ (item.text, names[i]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, i == current) << names[i] << " with current " << current;
        }
        EXPECT_FALSE (items.next());
    }
}

//==============================================================================
// An editor stand-in: a component that uses the look and holds a knob, as the real window does.
struct ThemedWindow
{
    // The knob gets the address of rig.theme, itself a pointer, so it can see a later switch to
    // another theme. The rig has to outlive this object, which the tests ensure by declaring it
    // first.
    explicit ThemedWindow (LookRig& rig) : knob (processor, pLow, &rig.typefaces, &rig.theme)
    {
        window.setLookAndFeel (&rig.look);
        window.addAndMakeVisible (knob);
        window.setSize (200, 200);
        knob.setBounds (0, 0, 114, 180);
    }
    // JUCE wants a look detached from its components before it is destroyed, and the rig's look
    // goes soon after this window.
    ~ThemedWindow() { window.setLookAndFeel (nullptr); }

    AurvelProcessor processor;
    juce::Component window;
    Knob knob;
};

TEST_F (ThemeSettings, ChoosingLightRecoloursAtOnceAndIsRememberedForTheNextEditor)
{
    LookRig rig;
    ThemedWindow editor (rig);
    ASSERT_EQ (editor.knob.getSlider().findColour (juce::Slider::textBoxTextColourId), themes[0].text);

    // Item ID 6 stands for index 5, LIGHT.
    EXPECT_TRUE (applyThemeMenuResult (6, rig.theme, rig.look, editor.window));

    const auto& light = themes[5];
    EXPECT_EQ (rig.theme, &light);
    EXPECT_EQ (rig.look.findColour (juce::PopupMenu::backgroundColourId), light.raised);
    EXPECT_EQ (rig.look.findColour (juce::TextEditor::backgroundColourId), light.raised);
    // The knob heard of the change and took the dark value text.
    EXPECT_EQ (editor.knob.getSlider().findColour (juce::Slider::textBoxTextColourId), light.text);

    // The next editor reads the file.
    EXPECT_EQ (loadStoredTheme(), &light);
}

// Starts from theme 2 rather than the default, so that a reset to GOLD would show up as a change.
TEST_F (ThemeSettings, DismissingTheMenuChangesNothing)
{
    LookRig rig;
    rig.useTheme (2);
    ThemedWindow editor (rig);

    for (int result : {0, -1})
    {
        EXPECT_FALSE (applyThemeMenuResult (result, rig.theme, rig.look, editor.window));
        EXPECT_EQ (rig.theme, &themes[2]);
        EXPECT_EQ (rig.look.findColour (juce::PopupMenu::backgroundColourId), themes[2].raised);
    }
    EXPECT_FALSE (expectedSettingsFile().exists());
}

// 42 would mean index 41, which is clamped to 5; the clamped theme is both applied and stored.
TEST_F (ThemeSettings, AResultBeyondTheListPicksTheLastTheme)
{
    LookRig rig;
    ThemedWindow editor (rig);
    EXPECT_TRUE (applyThemeMenuResult (42, rig.theme, rig.look, editor.window));
    EXPECT_EQ (rig.theme, &themes[5]);
    EXPECT_EQ (loadStoredTheme(), &themes[5]);
}

} // namespace aurvel::test
