#pragma once

#include <core/AurvelProcessor.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace aurvel
{

class AurvelEditor : public juce::AudioProcessorEditor
{
public:
    explicit AurvelEditor (AurvelProcessor&);
    ~AurvelEditor() override;

    void paint (juce::Graphics&) override;

private:
    AurvelProcessor& processor;
};

} // namespace aurvel
