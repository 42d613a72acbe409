/*
 * Measures how close painted pixels come to expected colours and saves images for viewing. Both
 * the area count and the blend search rest on the same distance, the largest difference in a
 * single channel.
 */
#include "Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace aurvel::test
{

int colourDistance (juce::Colour a, juce::Colour b)
{
    // Colours that differ by 3 in red and 5 in blue are 5 apart, not 8.
    return std::max (
        {std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
         std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha())});
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++count;
    return count;
}

int distanceFromBlends (juce::Colour pixel, std::initializer_list<std::pair<juce::Colour, juce::Colour>> pairs)
{
    // No distance exceeds 255, so an empty list of pairs returns that.
    int best = 255;
    for (const auto& [a, b] : pairs)
        for (int step = 0; step <= 32; ++step)
            best = std::min (best, colourDistance (pixel, a.interpolatedWith (b, (float) step / 32.0f)));
    return best;
}

void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (AURVEL_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an old screenshot has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
}

} // namespace aurvel::test
