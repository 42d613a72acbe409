#pragma once

// A bare full-window layer whose drawing and clicks belong to whoever shows it,
// so the help screen's content stays with the editor that knows the layout.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace aurvel
{

class Overlay : public juce::Component
{
public:
    Overlay() = default;
    ~Overlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void (juce::Graphics&)> paintFunction;
    std::function<void (const juce::MouseEvent&)> mouseDownFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

} // namespace aurvel
