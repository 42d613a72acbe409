/*
 * Hands painting and mouse presses to two optional callbacks; an unset one does nothing.
 */
#include "Overlay.h"

namespace aurvel
{

Overlay::~Overlay() = default;

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    if (mouseDownFunction)
        mouseDownFunction (event);
}

void Overlay::paint (juce::Graphics& g)
{
    if (paintFunction)
        paintFunction (g);
}

} // namespace aurvel
