/*
 * Joins a rotary slider to one parameter of the table. The attachment carries values both ways
 * between them, while static functions turn a value into the text shown and typed text back into a
 * value. The constructor's order matters: the attachment installs text functions of its own, so
 * the knob's must be assigned after it.
 */
#include "Knob.h"

#include "NumberText.h"

#include <cmath>

namespace aurvel
{

Knob::Knob (EditorModel& processor, ParameterIndex index, const EditorTypefaces* typefacesToUse, ThemeSlot themeSlot) :
    title (parameterTable()[(size_t) index].editorLabel), parameterIndex (index), typefaces (typefacesToUse),
    theme (themeSlot)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 110, 26);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // The sweep is 270 degrees clockwise, from lower left (225) to lower right (495, the same as
    // 135). The final true stops a drag at the ends instead of wrapping round.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);

    auto* parameter = processor.getParameterTree().getParameter (parameterIds[(size_t) index]);

    // The default is stored as 0 to 1 and has to be converted to the slider's units. Alt-click
    // resets as well as a double click.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);

    // A drag of 400 pixels covers the whole range.
    slider.setMouseDragSensitivity (400);
    addAndMakeVisible (slider);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

        // A percentage that goes below zero reads as a move either way from its middle.
        if (parameter->getLabel() == "%" && parameterTable()[(size_t) index].minimum < 0.0f)
            slider.textFromValueFunction = signedPercent;
        else if (parameter->getLabel() == "%")
            slider.textFromValueFunction = percent;
        else
            slider.textFromValueFunction = decibels;
    }
    else
    {
        slider.textFromValueFunction = decibels;
    }
    slider.valueFromTextFunction = parseValue;

    // Assigning the functions does not redraw the text, so the box would otherwise keep the text
    // made before them.
    slider.updateText();
    lookAndFeelChanged();
}

Knob::~Knob()
{
    // The attachment refers to the slider, so it goes first, while the slider still exists.
    attachment.reset();
}

// These colours are set on the slider itself and override the look's, so they need renewing
// whenever the theme changes.
void Knob::lookAndFeelChanged()
{
    if (theme == nullptr || *theme == nullptr)
        return;

    const auto& t = **theme;
    slider.setColour (juce::Slider::textBoxTextColourId, t.text);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxHighlightColourId, t.line);
}

void Knob::paint (juce::Graphics& g)
{
    g.setFont (makeFont (typefaces->monoFont, 12.0f));
    g.setColour ((*theme)->textDim);
    g.drawText (title, 0, 0, getWidth(), std::min (getHeight(), 22), juce::Justification::centred, true);
}

void Knob::resized()
{
    const int t = std::min (getHeight(), 24);
    // The dial's height is limited by its width: a 120 x 180 knob gets a slider 134 high, not 152.
    slider.setBounds (0, t + 2, getWidth(), std::min (getHeight() - t - 4, getWidth() + 14));
}

//==============================================================================
juce::String Knob::percent (double value)
{
    return juce::String (std::lround (value)) + "%";
}

juce::String Knob::signedPercent (double value)
{
    // Rounding comes before the sign is chosen, so 0.4 reads "0%" and not "+0%".
    const auto n = std::lround (value);
    return (n > 0 ? "+" : "") + juce::String (n) + "%";
}

juce::String Knob::decibels (double value)
{
    return (value > 0.04 ? "+" : "") + oneDecimal (value) + " DB";
}

// Dropping everything but digits, minus and separators lets the displayed text be typed back:
// "+3.5 DB" becomes 3.5.
double Knob::parseValue (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("off"))
        return 0.0;
    // A comma between digits, with no point, is the decimal separator someone in a comma locale types.
    return withDecimalPoint (text.retainCharacters ("-.,0123456789")).getDoubleValue();
}

} // namespace aurvel
