#include "AurvelEditor.h"

namespace aurvel
{

AurvelEditor::AurvelEditor (AurvelProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (1040, 700);
}

AurvelEditor::~AurvelEditor() = default;

void AurvelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101014));
}

} // namespace aurvel
