#pragma once

// The preset box's contents and the rules that tie its selection to the processor's current preset:
// built-in presets under "BUILT IN" with ids 1..10, the user's own under "YOURS" with ids from 1001.

#include <EditorModel.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

constexpr int firstUserPresetId = 1001;

// What the box should show: the current preset's name, with " *" once something changed since it loaded.
juce::String presetBoxText (const EditorModel& processor);

// Refills the box without notification from the built-in table and `userPresets`, selects the entry named
// `currentName` (the last one when several match) or, when none does, shows the name with no entry
// selected. Returns the number of built-in entries.
int fillPresetBox (juce::ComboBox& box, const juce::StringArray& userPresets, const juce::String& currentName);

// The box's change handler: loads the chosen entry (a built-in through its host program, a user preset
// by its file); anything else loads nothing.
void loadChosenPreset (const juce::ComboBox& box, EditorModel& processor, int builtInCount);

} // namespace aurvel
