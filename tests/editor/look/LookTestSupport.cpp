/*
 * Lets the look tests paint and operate editor components without a window or a real mouse. A rig
 * holds a theme pointer whose address goes to the look and to the components under test, so one
 * assignment switches them all. Components are painted into an image that the pixel probes then
 * read. Mouse events are built by hand and given straight to a component's handlers, press before
 * release. A recorder listens to its processor for its whole life and so must be destroyed first.
 */
#include "LookTestSupport.h"

namespace aurvel::test
{

LookRig::LookRig() : typefaces (createEditorTypefaces())
{
    look.applyThemeColours();
}

void LookRig::useTheme (int index)
{
    // The pointer moves before the colours are applied, so that they come from the new theme.
    // Components already built are not told; a test that needs that calls sendLookAndFeelChange
    // itself.
    theme = &themes[(size_t) index];
    look.applyThemeColours();
}

juce::Image paintOn (juce::Component& component, juce::Colour backdrop, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    // Scaling the drawing instead of the finished picture renders text and edges at the full
    // resolution.
    g.addTransform (juce::AffineTransform::scale (scale));
    // The flag makes the painting ignore the component's own alpha.
    component.paintEntireComponent (g, true);
    return image;
}

juce::String lowerName (const Theme& theme)
{
    return juce::String (theme.name).toLowerCase();
}

juce::Colour over (juce::Colour under, juce::Colour top, float alpha)
{
    return under.interpolatedWith (top, alpha);
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Without the dragged flag, downPosition is ignored and the press is taken to be at the position
// itself, so the release that ends a drag must pass both.
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods, int clicks,
                          juce::Point<float> downPosition, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now,
                             dragged ? downPosition : position, now, clicks, dragged);
}

void clickWithMouse (juce::Component& component)
{
    const auto middle = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseAt (component, middle));
    component.mouseUp (mouseAt (component, middle, juce::ModifierKeys()));
}

HostRecorder::HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    processor.addListener (this);
}

HostRecorder::~HostRecorder()
{
    processor.removeListener (this);
}

} // namespace aurvel::test
