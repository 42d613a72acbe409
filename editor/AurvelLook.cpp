/*
 * Paints the stock JUCE widgets in the editor's theme by two routes. The draw methods read the
 * theme through its slot at every paint, so they follow a theme change at the next repaint. Parts
 * that the framework paints itself take their colours from ids stored in this object, which stay
 * as they are until the theme is copied into them again. Fonts come from the editor's shared
 * typefaces, so the look must not outlive either the typefaces or the slot.
 */
#include "AurvelLook.h"

namespace aurvel
{

// Only stores the two pointers. No theme colour reaches the framework ids here, so
// applyThemeColours has to be called once the slot points at a theme.
AurvelLook::AurvelLook (const EditorTypefaces* typefacesToUse, ThemeSlot themeSlot) :
    typefaces (typefacesToUse), theme (themeSlot)
{
}

// Has to run again after each theme change. It changes only this look's own table: a colour set
// directly on a component still wins over the one stored here.
void AurvelLook::applyThemeColours()
{
    const auto& t = currentTheme();
    const auto none = juce::Colours::transparentBlack;

    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::arrowColourId, t.textDim);
    setColour (juce::PopupMenu::backgroundColourId, t.raised);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::headerTextColourId, t.textFaint);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.line);
    setColour (juce::PopupMenu::highlightedTextColourId, t.text);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    // With outline and background clear, a slider's number sits straight on whatever is painted
    // behind it.
    setColour (juce::Slider::textBoxOutlineColourId, none);
    setColour (juce::Slider::textBoxBackgroundColourId, none);
    setColour (juce::Slider::textBoxHighlightColourId, t.line);
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::backgroundColourId, t.raised);
    setColour (juce::TextEditor::outlineColourId, t.line);
    setColour (juce::TextEditor::focusedOutlineColourId, t.textDim);
    setColour (juce::TextEditor::highlightColourId, t.line);
    setColour (juce::TextEditor::highlightedTextColourId, t.text);
    setColour (juce::CaretComponent::caretColourId, t.text);
    setColour (juce::AlertWindow::backgroundColourId, t.panel);
    setColour (juce::AlertWindow::textColourId, t.text);
    setColour (juce::AlertWindow::outlineColourId, t.line);
    setColour (juce::TextButton::buttonColourId, t.raised);
    setColour (juce::Label::textColourId, t.text);
}

//==============================================================================
void AurvelLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& t = currentTheme();
    // The half-pixel inset puts the one-pixel outline on whole pixels: a 100 pixel wide button
    // gives an edge at 0.5 and 99.5, stroked from 0 to 100. The clamp keeps a button of no size
    // from producing a negative rectangle.
    auto r = juce::Rectangle<float> (0.5f, 0.5f, (float) std::max (button.getWidth() - 1, 0),
                                     (float) std::max (button.getHeight() - 1, 0));

    // A pressed button shrinks by 3% about its centre. This comes before the radius is taken, so
    // the ends of the smaller pill are still half circles.
    if (shouldDrawButtonAsDown)
        r = r.withSizeKeepingCentre (r.getWidth() * 0.97f, r.getHeight() * 0.97f);

    const bool on = button.getToggleState();
    const float radius = r.getHeight() / 2.0f;

    // An "on" button is filled with the text colour, which is why drawButtonText switches to the
    // background colour for its caption.
    g.setColour (on ? t.text : t.raised);
    g.fillRoundedRectangle (r, radius);

    // A disabled button (the pick arrows before LISTEN) keeps its idle outline whatever the mouse does.
    const bool highlighted = shouldDrawButtonAsHighlighted && button.isEnabled();
    g.setColour (on ? t.text : (highlighted ? t.textDim : t.line));
    g.drawRoundedRectangle (r, radius, 1.0f);
}

void AurvelLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& t = currentTheme();
    const auto text = button.getButtonText();
    // The info button is recognised by its caption alone. Any other caption loses the larger bold
    // face and is turned into capitals.
    const bool isInfo = text == "i";

    g.setFont (makeFont (isInfo ? typefaces->monoBoldFont : typefaces->monoFont, isInfo ? 17.0f : 13.0f));
    if (!button.isEnabled())
        g.setColour (t.textFaint);
    else
        g.setColour (button.getToggleState() ? t.background : t.text);
    g.drawText (isInfo ? text : text.toUpperCase(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
juce::Font AurvelLook::getPopupMenuFont()
{
    // The framework also measures menu items with this font, so changing it changes the width of
    // the menus.
    return makeFont (typefaces->monoFont, 13.0f);
}

void AurvelLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             const juce::String& sectionName)
{
    // The framework would embolden the menu font by name, which finds no such face and falls back to a
    // proportional one; the bold mono face is the editor's own.
    g.setFont (makeFont (typefaces->monoBoldFont, 13.0f));
    // Unlike the draw methods that read the theme directly, this uses the stored id, so it shows
    // whatever applyThemeColours last copied.
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Bottom-aligned text in the upper 80% of the row leaves a gap before the first item: in a 25
    // pixel row the text ends at 20.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

//==============================================================================
void AurvelLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& t = currentTheme();
    const auto r =
        juce::Rectangle<float> (0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0));
    const float radius = r.getHeight() / 2.0f;

    g.setColour (t.raised);
    g.fillRoundedRectangle (r, radius);

    // Passing true counts the box's children too. The label covers much of the box, and without
    // this the hover outline would go out whenever the mouse was over the text.
    g.setColour (box.isMouseOver (true) ? t.textDim : t.line);
    g.drawRoundedRectangle (r, radius, 1.0f);

    const float w = (float) width, midY = (float) height / 2.0f;
    juce::Path arrow;
    // The chevron is 8 pixels wide and 4 high, centred 22 pixels from the right edge. In a box 30
    // high it runs from y = 13 down to 17.
    arrow.startNewSubPath (w - 26.0f, midY - 2.0f);
    arrow.lineTo (w - 22.0f, midY + 2.0f);
    arrow.lineTo (w - 18.0f, midY - 2.0f);

    g.setColour (t.textDim);
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font AurvelLook::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (typefaces->monoFont, 13.0f);
}

void AurvelLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The left inset of 16 keeps the text off the round end. A box 200 wide gets a label from 16
    // to 176.
    label.setBounds (16, 1, box.getWidth() - 40, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void AurvelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& t = currentTheme();
    // Six pixels are kept free on each side. A 100 x 100 area gives a radius of 44 and an arc
    // radius of 41, so the 4 pixel stroke reaches out to 43 and stays inside.
    const float w = (float) std::max (width - 12, 0), h = (float) std::max (height - 12, 0);
    const float cx = (float) x + 6.0f + w / 2.0f, cy = (float) y + 6.0f + h / 2.0f;
    const float radius = std::min (w, h) / 2.0f;
    const float arcRadius = radius - 3.0f;
    // Angles run clockwise from twelve o'clock. With the range Knob sets, 1.25 pi to 2.75 pi, a
    // position of 0.5 gives 2 pi, which is straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (t.line);
    g.strokePath (track, stroke);

    // A zero-length arc would still leave a round cap, so a knob at its minimum shows the track alone.
    if (angle > rotaryStartAngle)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (slider.isMouseOverOrDragging() ? t.text : t.text.withAlpha (0.85f));
        g.strokePath (value, stroke);
    }

    g.setColour (t.raised);
    const float disc = 1.3f * radius;
    g.fillEllipse (cx - disc / 2.0f, cy - disc / 2.0f, disc, disc);

    // Sine gives x and minus cosine gives y because y grows downwards. At a radius of 44 the
    // pointer runs from about 13 to 27 pixels from the centre, within the disc's radius of 28.6.
    const float s = std::sin (angle), c = std::cos (angle);
    g.setColour (t.text);
    g.drawLine (cx + 0.3f * radius * s, cy - 0.3f * radius * c, cx + 0.62f * radius * s, cy - 0.62f * radius * c, 2.5f);
}

juce::Label* AurvelLook::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    // The framework fixes the typing box's colours on the label from the slider's (an opaque copy of the
    // clear box colour: black); without them the box takes this look's text field colours at each paint.
    for (const auto id : {juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId,
                          juce::TextEditor::outlineColourId, juce::TextEditor::highlightColourId})
        box->removeColour (id);
    // The slider that asked for the label takes ownership of it.
    return box;
}

//==============================================================================
void AurvelLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto& t = currentTheme();
    const float width = (float) w, height = (float) h;
    const float thickness = std::min (width, height) * 0.075f;

    g.setColour (isMouseOver || isMouseDragging ? t.textDim : t.textFaint);
    // Each line joins the bottom edge to the right edge. A factor of 0 spans the whole corner and
    // 0.9 leaves a short tick, and the extra pixel carries the ends past the border so they are
    // cut off flush.
    for (const float f : {0.0f, 0.3f, 0.6f, 0.9f})
        g.drawLine (width * f, height + 1.0f, width + 1.0f, height * f, thickness);
}

} // namespace aurvel
