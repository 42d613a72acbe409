#pragma once

// The six colour themes, the per-user settings file that remembers the chosen one, and the COLORS menu.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace aurvel
{

class AurvelLook;

struct Theme
{
    const char* name;
    juce::Colour background; // window; text on a toggled button; padlock on the current tab
    juce::Colour panel;      // pick and meter panels; dialog background
    juce::Colour raised;     // buttons, boxes, menus, text fields, knob centre disc
    juce::Colour edge;       // outline of the pick and meter panels
    juce::Colour line;       // knob track, idle outlines, highlighted menu item, text highlight
    juce::Colour text;       // main text; toggled button fill; knob value arc and pointer
    juce::Colour textDim;    // knob and pill titles, hovered outlines, box arrow, small headings
    juce::Colour textFaint;  // version line, hints, tab help, menu section headers
    juce::Colour accent;     // padlocks on other tabs, help card, meter accents
};

constexpr int numThemes = 6;

// GOLD, ICE, RED, MINT, VIOLET, LIGHT; the index is what the settings file stores.
extern const std::array<Theme, numThemes> themes;

// The editor holds a `const Theme*` naming the current row; everything themed keeps a pointer to that
// slot (not to the row) and reads it at each paint, so a change of theme needs no notification.
using ThemeSlot = const Theme* const*;

int clampThemeIndex (int index) noexcept;

// The row's index in `themes`, or 0 for a pointer that is not one of the rows.
int themeIndexOf (const Theme* theme) noexcept;

// The properties file that remembers the theme (per user, shared by every host and the standalone
// program); the caller deletes it at once, which writes any pending change. On Linux it lives in
// $XDG_CONFIG_HOME/Kestrow (default ~/.config/Kestrow), and a file left by an earlier build in
// ~/Kestrow is copied there the first time the new one is missing.
juce::PropertiesFile::Options settingsOptions();
juce::File themeSettingsFile();
juce::File legacyThemeSettingsFile();
std::unique_ptr<juce::PropertiesFile> openSettings();

// The stored theme, GOLD when the file or key is missing; the value is clamped to a valid row.
const Theme* loadStoredTheme();

// Writes the index under "theme" and closes the file.
void storeThemeIndex (int index);

// The COLORS menu: a "COLORS" header, then one item per theme (id = index + 1), the current one ticked.
juce::PopupMenu buildColorsMenu (const Theme* current);

// Opens the COLORS menu asynchronously, attached to `target` (the editor's COLOR button) and drawn by
// its look-and-feel.
void showColorsMenu (juce::Component& target, const Theme* current, std::function<void (int)> onResult);

// The COLORS menu's result applied to an editor: a dismissed menu (result < 1) changes nothing; otherwise
// the slot moves to the chosen row, the file remembers it, the look takes its colours and the editor and
// every child hear of the change and repaint. Returns whether the theme changed.
bool applyThemeMenuResult (int menuResult, const Theme*& slot, AurvelLook& look, juce::Component& editor);

} // namespace aurvel
