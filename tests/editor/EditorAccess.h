/*
 * Hands tests the editor's own components and state, so they can click a button or read a value
 * without searching the window for it. The functions are static and store nothing: what they
 * return by reference or pointer still belongs to the editor and must not be used after it is
 * destroyed. Buttons and tab pages are reached by index, which the caller must keep in range,
 * while knobs and pills are found by parameter id through one shared search.
 */
#pragma once

// Reaches the editor's parts for tests that need more than what a user can see or click.

#include <AurvelEditor.h>

namespace aurvel
{

struct EditorAccess
{
    static juce::ComboBox& presetBox (AurvelEditor& e) { return e.presetBox; }
    static juce::TextButton& lockButton (AurvelEditor& e) { return e.lockButton; }
    static juce::TextButton& listenButton (AurvelEditor& e) { return e.listenButton; }
    static juce::TextButton& saveButton (AurvelEditor& e) { return e.saveButton; }
    static juce::TextButton& helpButton (AurvelEditor& e) { return e.helpButton; }
    static juce::TextButton& colorButton (AurvelEditor& e) { return e.colorButton; }
    static juce::TextButton& prevPick (AurvelEditor& e) { return e.prevPickButton; }
    static juce::TextButton& nextPick (AurvelEditor& e) { return e.nextPickButton; }
    static juce::TextButton& hearButton (AurvelEditor& e, int i) { return e.hearButtons[(size_t) i]; }
    static juce::TextButton& tabButton (AurvelEditor& e, int i) { return *e.tabButtons[i]; }
    static Overlay& overlay (AurvelEditor& e) { return e.overlay; }
    static Meter& meter (AurvelEditor& e) { return e.meter; }
    // Null while the editor holds no save dialog, so test the pointer before using it.
    static juce::AlertWindow* saveDialog (AurvelEditor& e) { return e.saveDialog.get(); }
    // Returned by value, as are the flag, scale and count below: call again after a tick or click
    // to see a change.
    static int currentTab (AurvelEditor& e) { return e.currentTab; }
    static bool helpShown (AurvelEditor& e) { return e.helpShown; }
    static float scale (AurvelEditor& e) { return e.scale; }
    static int builtInCount (AurvelEditor& e) { return e.builtInCount; }
    static const juce::String& statusLine (AurvelEditor& e) { return e.statusLine; }
    static const juce::String& pickTitle (AurvelEditor& e) { return e.pickTitle; }
    // Refers to the theme object the editor points at, not a copy, so a test can compare its
    // address with an entry of the theme table.
    static const Theme& theme (AurvelEditor& e) { return *e.theme; }
    static AurvelLook& look (AurvelEditor& e) { return e.look; }
    static juce::Component* resizingCorner (AurvelEditor& e) { return e.resizableCorner.get(); }
    static const std::vector<juce::Component*>& tabPage (AurvelEditor& e, int tab)
    {
        return e.tabComponents[(size_t) tab];
    }

    // The knob or the pills bound to a parameter; the test fails loudly (null reference) for an unknown id.
    static Knob& knob (AurvelEditor& e, const juce::String& parameterId) { return *boundTo (e.knobs, parameterId); }
    static Pills& pills (AurvelEditor& e, const juce::String& parameterId) { return *boundTo (e.pills, parameterId); }

private:
    // Compares the id with the one listed for each control's parameter index and returns the first
    // match. The vector keeps ownership of the control.
    template <typename Control>
    static Control* boundTo (const std::vector<std::unique_ptr<Control>>& controls, const juce::String& id)
    {
        for (auto& control : controls)
            if (id == parameterIds[(size_t) control->getParameterIndex()])
                return control.get();
        return nullptr;
    }
};

} // namespace aurvel
