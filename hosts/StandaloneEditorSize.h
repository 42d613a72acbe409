#pragma once

// The standalone program keeps its window's size between runs, as the framework's window already
// keeps its position: the editor's size is stored in the program's own settings file.

#include <juce_audio_processors/juce_audio_processors.h>

namespace aurvel
{

// In the standalone program, gives a new editor the size stored by the last run and stores every
// later change; elsewhere it does nothing.
void keepStandaloneEditorSize (juce::AudioProcessorEditor& editor);

} // namespace aurvel
