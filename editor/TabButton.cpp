/*
 * Draws a tab whose padlock is painted over the finished button, so locking changes only its look,
 * not whether it can be clicked. setLocked stores the flag and asks for a repaint; paintButton
 * then reads the flag and the theme row the slot points to.
 */
#include "TabButton.h"

namespace aurvel
{

TabButton::TabButton (const juce::String& text, ThemeSlot themeSlot) : juce::TextButton (text), theme (themeSlot) {}

void TabButton::setLocked (bool shouldBeLocked)
{
    if (locked == shouldBeLocked)
        return;
    locked = shouldBeLocked;
    repaint();
}

void TabButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (!locked)
        return;

    // The current tab is filled with the text colour, so its padlock takes the background.
    const auto& t = **theme;
    const float w = (float) getWidth();
    g.setColour (getToggleState() ? t.background : t.accent);
    g.fillRoundedRectangle (w - 18.0f, 15.0f, 10.0f, 8.0f, 1.5f);

    // The arc shares the body's centre, w - 18 + 5 = w - 13, and its ends meet the body's top edge
    // at y = 15.
    juce::Path shackle;
    shackle.addCentredArc (w - 13.0f, 15.0f, 3.2f, 3.6f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, true);
    g.strokePath (shackle, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace aurvel
