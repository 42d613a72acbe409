#pragma once

// A titled rotary dial with an editable value box, bound to one float parameter of the processor.

#include "EditorFonts.h"
#include "Theme.h"

#include <EditorModel.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace aurvel
{

class Knob : public juce::Component
{
public:
    // The knob of a parameter of the table, titled with its editor label.
    Knob (EditorModel& processor, ParameterIndex parameter, const EditorTypefaces* typefaces, ThemeSlot theme);
    ~Knob() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::String& getTitle() const noexcept { return title; }
    int getParameterIndex() const noexcept { return parameterIndex; }

    // The value box texts: 25 -> "+25%" (signedPercent), 100 -> "100%", 1.5 -> "+1.5 DB", 0 -> "0.0 DB".
    static juce::String percent (double value);
    static juce::String signedPercent (double value);
    static juce::String decibels (double value);

    // What the user typed into a value box: "off" is 0, otherwise the number left once every character
    // other than "-.0123456789" is dropped (0 when nothing readable is left).
    static double parseValue (const juce::String& text);

private:
    juce::Slider slider;
    juce::String title;
    int parameterIndex;
    const EditorTypefaces* typefaces;
    ThemeSlot theme;
    std::unique_ptr<juce::SliderParameterAttachment> attachment; // declared last so it goes before the slider

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace aurvel
