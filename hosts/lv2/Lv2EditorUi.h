#pragma once

// The editor as the LV2 plug-in's X11 UI: it reaches the processor through instance access, hands
// every change a control makes to the host's port, and shows every change the host makes to one.

#include <AurvelProcessor.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <memory>

namespace aurvel
{

// What the host offered the UI: where the port values go, and the optional resize and touch.
struct Lv2UiHost
{
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
};

class Lv2EditorUi final : private juce::Component,
                          private juce::ComponentListener,
                          private juce::AudioProcessorParameter::Listener
{
public:
    // The control input port of each parameter, in the parameter table's order.
    using PortIndices = std::array<uint32_t, numParameters>;

    Lv2EditorUi (AurvelProcessor&, const PortIndices&, LV2UI_Widget parentWindow, const Lv2UiHost&);
    ~Lv2EditorUi() override;

    // False when the processor already shows an editor elsewhere, or has none.
    bool hasEditor() const noexcept { return editor != nullptr; }
    LV2UI_Widget getWidget();

    // The host's calls, all on its UI thread.
    void portEvent (uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer);
    int hostResized (int width, int height);
    void idle();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    int rowOfProcessorParameter (int parameterIndex) const noexcept;
    int rowOfPort (uint32_t portIndex) const noexcept;
    void askHostForEditorSize();

    juce::ScopedJuceInitialiser_GUI framework;
    // While a UI is open, the host's UI thread is the framework's message thread and runs its
    // messages in idle(), as the framework needs of a plug-in on Linux; without one the plug-in's
    // own message thread runs them. Declared before the editor, so that it outlives it.
    struct HostDrivenMessages;
    std::unique_ptr<HostDrivenMessages> hostDrivenMessages;

    AurvelProcessor& processor;
    const PortIndices ports;
    const Lv2UiHost host;

    std::array<juce::RangedAudioParameter*, numParameters> parameters{};
    // The value each port has at the host, as last heard from it or written to it; a change the
    // processor's parameter already matches is not written back.
    std::array<float, numParameters> hostValues{};
    bool applyingHostValue = false;
    bool applyingHostSize = false;

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (Lv2EditorUi)
};

} // namespace aurvel
