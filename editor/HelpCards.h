#pragma once

// The help screen: the dimming and the four cards that explain the four areas of the window.

#include "EditorFonts.h"
#include "Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace aurvel
{

struct HelpCard
{
    juce::Rectangle<int> area; // design units, over the part of the window it explains
    const char* title;
    const char* body;
};

extern const std::array<HelpCard, 4> helpCards;

// The dimmed help alpha: the controls stay faintly visible through it.
constexpr juce::uint8 helpDimAlpha = 209;

// Paints the help screen over a full-window component; `scale` is window width / design width.
void paintHelpScreen (juce::Graphics& g, juce::Rectangle<int> windowBounds, float scale, const Theme& theme,
                      const EditorTypefaces& typefaces);

} // namespace aurvel
