#pragma once

// A tab of the editor: a pill button that shows a padlock at its right end while its tab is locked.
// The padlock is part of the button, so whatever covers the button (the help screen) covers it too.

#include "Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

class TabButton : public juce::TextButton
{
public:
    TabButton (const juce::String& text, ThemeSlot theme);

    // Repaints only when the state changes.
    void setLocked (bool locked);
    bool isLocked() const noexcept { return locked; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    ThemeSlot theme;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};

} // namespace aurvel
