#pragma once

// User presets: one ".aurvel" file per preset in a documents folder that every instance shares.
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

namespace aurvel
{

class AurvelProcessor;

// Documents / "Kestrow" / "Aurvel Presets"; not created here.
juce::File getUserPresetFolder();

// What the user typed, as the preset name and file name: trimmed, in capitals, legal as a file name.
juce::String makeUserPresetName (const juce::String& typed);

// The preset names in the folder (not its sub-folders), sorted without regard to case.
juce::StringArray listUserPresets();

// The file a preset of this name (one makeUserPresetName made) is kept in.
juce::File getUserPresetFile (const juce::String& name);

// What a preset file of the current settings holds; empty when the settings cannot be written.
juce::String makeUserPresetText (AurvelProcessor& processor);

// Saves the current settings under the name made from what was typed; false when nothing was written.
bool saveUserPreset (AurvelProcessor& processor, const juce::String& typedName);

// Loads a preset from the list through the tab locks; a missing or unreadable file changes nothing.
void loadUserPreset (AurvelProcessor& processor, const juce::String& name);

} // namespace aurvel
