/*
 * Holds the table of colour themes and carries a choice from the menu to the settings file and the
 * screen. A theme is known by its place in the table: the file stores the index, the menu uses
 * index + 1, and the running editor holds the address of the row. The rows must therefore keep
 * their order, or stored choices would bring up other colours.
 */
#include "Theme.h"

#include "AurvelLook.h"

namespace aurvel
{

namespace
{
juce::Colour c (juce::uint32 argb)
{
    return juce::Colour (argb);
}
} // namespace

// clang-format off
const std::array<Theme, numThemes> themes { {
    //  name      background     panel          raised         edge           line           text           textDim        textFaint      accent
    { "GOLD",   c (0xFF0A0A0A), c (0xFF0F0F0F), c (0xFF161616), c (0xFF1C1C1C), c (0xFF2C2C2C), c (0xFFF0F0F5), c (0xFF9CA3AF), c (0xFF6B7079), c (0xFFF5C518) },
    { "ICE",    c (0xFF080C12), c (0xFF0C121A), c (0xFF121B26), c (0xFF18232F), c (0xFF253545), c (0xFFEEF6FF), c (0xFF94A8BD), c (0xFF607385), c (0xFF7DD3FC) },
    { "RED",    c (0xFF0C0808), c (0xFF120C0C), c (0xFF1A1212), c (0xFF221818), c (0xFF352424), c (0xFFFFF1F1), c (0xFFB8A0A0), c (0xFF806A6A), c (0xFFFF5D5D) },
    { "MINT",   c (0xFF070C09), c (0xFF0B120E), c (0xFF111A15), c (0xFF17231C), c (0xFF23362B), c (0xFFEEFFF5), c (0xFF98B5A4), c (0xFF647D6E), c (0xFF4ADE80) },
    { "VIOLET", c (0xFF0A0810), c (0xFF0F0C17), c (0xFF161220), c (0xFF1D182A), c (0xFF2D2540), c (0xFFF5F0FF), c (0xFFA9A0C0), c (0xFF716A85), c (0xFFC084FC) },
    { "LIGHT",  c (0xFFF3F3F1), c (0xFFFFFFFF), c (0xFFEEEEEC), c (0xFFE2E2DF), c (0xFFCFCFCB), c (0xFF141414), c (0xFF5B5F66), c (0xFF8A8E95), c (0xFFB45309) },
} };
// clang-format on

int clampThemeIndex (int index) noexcept
{
    return juce::jlimit (0, numThemes - 1, index);
}

int themeIndexOf (const Theme* theme) noexcept
{
    // Compares addresses, not colours, so a copy of a row counts as unknown and gives 0, as null
    // does.
    for (int i = 0; i < numThemes; ++i)
        if (theme == &themes[(size_t) i])
            return i;
    return 0;
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Aurvel";
    options.filenameSuffix = ".settings";
    options.folderName = "Kestrow";
    // Left empty the framework would assert on macOS and then choose this same folder.
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // The delay matters only while a file stays open; loadStoredTheme() and storeThemeIndex()
    // close theirs on return, and closing saves at once.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File themeSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    // The desktop's convention for settings; a relative or empty XDG_CONFIG_HOME is to be ignored.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile (settingsOptions().folderName)
        .getChildFile (settingsOptions().applicationName + settingsOptions().filenameSuffix);
#else
    return settingsOptions().getDefaultFile();
#endif
}

juce::File legacyThemeSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    return settingsOptions().getDefaultFile();
#else
    // An empty File tells openSettings() that there is nothing to carry over, since here the
    // framework's default place is the one in use.
    return {};
#endif
}

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto file = themeSettingsFile();
    // Earlier builds kept the theme in a visible folder in the home; its choice is carried over once.
    const auto legacy = legacyThemeSettingsFile();
    // Copies only while the new file is missing, so an existing choice is not overwritten by the
    // old one. The folder has to be made first, as the copy does not create it. The old file stays
    // where it is.
    if (legacy != juce::File() && legacy.existsAsFile() && !file.exists() &&
        file.getParentDirectory().createDirectory())
        legacy.copyFileTo (file);
    return std::make_unique<juce::PropertiesFile> (file, settingsOptions());
}

const Theme* loadStoredTheme()
{
    const auto settings = openSettings();
    // The result points into the static table, so it outlives the settings object. A stored 9
    // becomes 5, the last row, and -3 becomes 0.
    return &themes[(size_t) clampThemeIndex (settings->getIntValue ("theme", 0))];
}

void storeThemeIndex (int index)
{
    const auto settings = openSettings();
    settings->setValue ("theme", clampThemeIndex (index));
}

juce::PopupMenu buildColorsMenu (const Theme* current)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("COLORS");
    for (int i = 0; i < numThemes; ++i)
        menu.addItem (i + 1, themes[(size_t) i].name, true, current == &themes[(size_t) i]);
    return menu;
}

void showColorsMenu (juce::Component& target, const Theme* current, std::function<void (int)> onResult)
{
    auto menu = buildColorsMenu (current);
    // A menu draws with the framework's default look unless given one; the button's is the editor's.
    menu.setLookAndFeel (&target.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (onResult));
}

bool applyThemeMenuResult (int menuResult, const Theme*& slot, AurvelLook& look, juce::Component& editor)
{
    if (menuResult < 1)
        return false;

    const int index = std::min (menuResult - 1, numThemes - 1);
    // The order matters: themed parts read the theme through the slot, so it moves first. The look
    // then takes its colours before the components are told, so that what they pick up in
    // lookAndFeelChanged() is already new.
    slot = &themes[(size_t) index];
    storeThemeIndex (index);
    look.applyThemeColours();
    editor.sendLookAndFeelChange();
    editor.repaint();
    return true;
}

} // namespace aurvel
