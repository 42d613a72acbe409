#pragma once

// The plug-in window: every control laid out on a 1040 x 700 design canvas that scales uniformly with
// the window, the painted header, pick panel, help line and status line, and the 33 ms poll of the
// processor that keeps them current without ever waiting on the audio thread.

#include "AurvelLook.h"
#include "ControlPlaces.h"
#include "EditorFonts.h"
#include "Knob.h"
#include "Meter.h"
#include "Overlay.h"
#include "Pills.h"
#include "TabButton.h"
#include "Theme.h"
#include "WineRepaint.h"

#include <EditorModel.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace aurvel
{

class AurvelEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int designWidth = 1040;
    static constexpr int designHeight = 700;

    explicit AurvelEditor (EditorModel&);
    ~AurvelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;

    void selectTab (int index);
    void showHelp (bool on);

    // The COLORS menu's callback: a result below 1 (dismissed) changes nothing.
    void selectTheme (int menuResult);

    void refreshPresetMenu();

private:
    friend struct EditorAccess; // tests look inside

    void openSaveDialog();
    void finishSaveDialog (int result);
    void closeHelp();
    void putResizingCornerOnTop (bool onTop);
    juce::Rectangle<int> toWindow (juce::Rectangle<int> designArea) const;

    EditorModel& processor;

    EditorTypefaces typefaces;
    const Theme* theme = nullptr;
    AurvelLook look;

    Meter meter;

    // One control per parameter of the table, built by kind: a knob for a number, pills for a choice.
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<Pills>> pills;
    std::array<juce::Component*, numParameters> controls{}; // by parameter index

    std::array<std::vector<juce::Component*>, numTabs> tabComponents;
    juce::OwnedArray<TabButton> tabButtons;
    juce::TextButton lockButton{"LOCK"};
    juce::TextButton prevPickButton{"<"}, nextPickButton{">"};
    std::array<juce::TextButton, 3> hearButtons;
    int currentTab = 0;
    juce::ComboBox presetBox;
    Overlay overlay;
    juce::TextButton helpButton{"i"}, saveButton{"SAVE"}, listenButton{"LISTEN"}, colorButton{"COLOR"};

    juce::String statusLine, shownStatusLine;
    juce::String pickTitle, shownPickTitle;
    std::unique_ptr<juce::AlertWindow> saveDialog;
    int builtInCount = 0;
    int lastLocksShown = -1;
    bool helpShown = false;
    // An open COLORS menu draws with `look`, so it must close before the look goes.
    bool colorsMenuOpen = false;
    float scale = 1.0f;
#if JUCE_WINDOWS
    juce::SharedResourcePointer<WineRepaint> wineRepaint;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurvelEditor)
};

} // namespace aurvel
