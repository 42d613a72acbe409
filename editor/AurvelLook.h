#pragma once

// The editor's one look-and-feel: flat pill buttons that fill with the text colour when on, a thin arc
// dial and monospaced capitals, all in the colours of the current theme.

#include "EditorFonts.h"
#include "Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

class AurvelLook : public juce::LookAndFeel_V4
{
public:
    AurvelLook (const EditorTypefaces* typefaces, ThemeSlot theme);

    // Copies the current theme into the framework colour ids that the framework-drawn parts read.
    void applyThemeColours();

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Popup menus.
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // Combo boxes.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Sliders.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Resizing corners.
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    const Theme& currentTheme() const noexcept { return **theme; }

    const EditorTypefaces* typefaces;
    ThemeSlot theme;
};

} // namespace aurvel
