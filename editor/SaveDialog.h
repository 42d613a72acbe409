#pragma once

// The small modal dialog that names the current settings before they are saved as a user preset.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace aurvel
{

// The name the dialog offers: the current preset's own name when it is one of the user's ("MY ..."), so
// saving again replaces it, otherwise "MY AURVEL".
juce::String proposedPresetName (const juce::String& currentPresetName);

// The field that holds the typed name.
inline const char* const saveDialogNameField = "name";

enum SaveDialogResult
{
    saveDialogCancelled = 0,
    saveDialogSaved = 1
};

// Builds the dialog over `editor`, drawn by `look`: "SAVE" (Return) ends it with saveDialogSaved, "CANCEL"
// (Escape) with saveDialogCancelled. The caller shows it modally and owns it.
std::unique_ptr<juce::AlertWindow> createSaveDialog (juce::Component& editor, juce::LookAndFeel& look,
                                                     const juce::String& currentPresetName);

} // namespace aurvel
