/*
 * Builds the editor's four typefaces from font data compiled into the program and turns a typeface
 * into a font of a given height.
 */
#include "EditorFonts.h"

#include <AurvelFonts.h>

namespace aurvel
{

EditorTypefaces createEditorTypefaces()
{
    using namespace AurvelFonts;
    // Filled by position, so this order has to match the members of EditorTypefaces; swapping two
    // lines would compile and swap the fonts.
    return {juce::Typeface::createSystemTypefaceFor (Inter_500Medium_ttf, (size_t) Inter_500Medium_ttfSize),
            juce::Typeface::createSystemTypefaceFor (Inter_800ExtraBold_ttf, (size_t) Inter_800ExtraBold_ttfSize),
            juce::Typeface::createSystemTypefaceFor (SpaceMono_400Regular_ttf, (size_t) SpaceMono_400Regular_ttfSize),
            juce::Typeface::createSystemTypefaceFor (SpaceMono_700Bold_ttf, (size_t) SpaceMono_700Bold_ttfSize)};
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);
    return juce::Font (typeface).withHeight (height);
}

} // namespace aurvel
