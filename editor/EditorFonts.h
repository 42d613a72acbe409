#pragma once

// The editor's four typefaces and the one way every part of the editor makes a font from them.

#include <juce_graphics/juce_graphics.h>

namespace aurvel
{

// Made once per editor from the embedded font files; components keep a pointer to the editor's copy.
struct EditorTypefaces
{
    juce::Typeface::Ptr uiFont;       // Inter Medium
    juce::Typeface::Ptr titleFont;    // Inter ExtraBold
    juce::Typeface::Ptr monoFont;     // Space Mono Regular
    juce::Typeface::Ptr monoBoldFont; // Space Mono Bold
};

EditorTypefaces createEditorTypefaces();

// A font of the given typeface whose height is `height` pixels; falls back to the default sans-serif when
// the typeface is missing so that drawing never fails.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

} // namespace aurvel
