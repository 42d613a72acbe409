#pragma once

// Pixel probes for the tests that paint: colour distances, counts of near pixels, blends, and the
// PNGs a person can open afterwards under the build's screenshots folder.

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>

namespace aurvel::test
{

// The largest difference of the four channels, 0..255.
int colourDistance (juce::Colour a, juce::Colour b);

// The pixels of an area of an image (in its own pixels, clipped to it) within `tolerance` of a colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

// How far a pixel is from every blend of the pairs of colours that a surface is drawn with.
int distanceFromBlends (juce::Colour pixel, std::initializer_list<std::pair<juce::Colour, juce::Colour>> pairs);

// Writes the image to the build's screenshots folder, failing the test when it cannot.
void saveScreenshot (const juce::Image& image, const juce::String& name);

} // namespace aurvel::test
