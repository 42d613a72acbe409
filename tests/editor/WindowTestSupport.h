#pragma once

// An editor in a real window on a virtual display, driven by the mouse and keyboard events a window
// system delivers, so clicks land on whatever is on top at that point, as they do for a user.

#include "EditorTestSupport.h"

namespace aurvel::test
{

bool haveDisplay();

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets the message loop run, as it does between a user's actions.
    static void pump (int milliseconds = 30);

    // Mouse actions at a design-unit point of the editor window.
    void moveTo (juce::Point<float> design);
    void press (juce::Point<float> design, juce::ModifierKeys extra = {});
    void release (juce::Point<float> design);
    void click (juce::Point<float> design, juce::ModifierKeys extra = {});
    void doubleClick (juce::Point<float> design);
    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 10);

    // Hovers over a component of another window (a pop-up menu, a dialog) and clicks it.
    void clickIn (juce::Component& window, juce::Component& target);

    // Keys into whichever window has the keyboard focus (a dialog in front, or the editor).
    static void type (const juce::String& text);
    static void pressKey (int keyCode, juce::ModifierKeys mods = {});

    // The middle of a component, in design units of the editor.
    juce::Point<float> centreOf (juce::Component& c) const;

    void sendMouse (juce::Component& window, juce::Point<float> local, bool buttonDown, juce::ModifierKeys extra = {});
    juce::Point<float> toWindow (juce::Point<float> design) const;

    std::unique_ptr<EditorFixture> f;
    AurvelEditor* editor = nullptr;
    juce::int64 eventTime = 0;
};

} // namespace aurvel::test
