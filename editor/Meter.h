#pragma once

// The loudness panel: the short-term loudness figure and bar with its reference marks, then the limiter,
// glue and peak rows. It only paints the values the editor's timer writes into it.

#include "EditorFonts.h"
#include "Theme.h"

#include <EditorModel.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

class Meter : public juce::Component
{
public:
    Meter (EditorModel& processor, const EditorTypefaces* typefaces, ThemeSlot theme);
    ~Meter() override;

    void paint (juce::Graphics&) override;

    // The editor's timer step: reads the meter readings (taking the limiter reduction and the
    // output peak by exchanging them with 0, so each tick sees the maximum since the last), the target,
    // and repaints.
    void update();

    float shortTermLufs = unmeasuredLufs;
    float limiterGr = 0.0f;
    float peakDb = -70.0f;
    float glueGr[3]{0.0f, 0.0f, 0.0f};
    double targetLufs = loudnessTargets.front().lufs;

private:
    EditorModel& processor;
    const EditorTypefaces* typefaces;
    ThemeSlot theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

} // namespace aurvel
