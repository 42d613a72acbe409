#pragma once

// A titled row of pill buttons, one per choice of a choice parameter, with the current choice lit.
// It writes the parameter on a click and re-reads it when the editor's timer calls update().

#include "EditorFonts.h"
#include "Theme.h"

#include <EditorModel.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace aurvel
{

class Pills : public juce::Component
{
public:
    // The pills of a choice parameter of the table, titled with its editor label.
    Pills (EditorModel& processor, ParameterIndex parameter, const EditorTypefaces* typefaces, ThemeSlot theme);
    ~Pills() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Lights the pill of the parameter's current choice; the editor calls it on every timer tick.
    void update();

    int getNumPills() const noexcept { return buttons.size(); }
    juce::TextButton* getPill (int index) const noexcept { return buttons[index]; }
    const juce::String& getTitle() const noexcept { return title; }
    int getParameterIndex() const noexcept { return parameterIndex; }

private:
    void choose (int index);

    juce::String title;
    int parameterIndex;
    const EditorTypefaces* typefaces;
    ThemeSlot theme;
    juce::AudioParameterChoice* parameter = nullptr;
    std::atomic<float>* rawValue = nullptr;
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pills)
};

} // namespace aurvel
