#pragma once

// The editor as the LV2 plug-in's X11 UI: it reaches the processor through instance access, hands
// every change a control makes to the host's port, and shows every change the host makes to one.

#include "Lv2Instance.h"
#include "Lv2UiEventLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <memory>

namespace aurvel::lv2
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
    Lv2EditorUi (Lv2Instance&, LV2UI_Widget parentWindow, const Lv2UiHost&);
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
    // Declared before the editor, so that the host's UI thread stays the message thread until the
    // editor has gone.
    juce::SharedResourcePointer<Lv2UiEventLoop> eventLoop;

    Lv2Instance& instance;
    AurvelProcessor& processor;
    const Lv2UiHost host;

    std::array<juce::RangedAudioParameter*, numParameters> parameters{};
    // The value each port has at the host, as last heard from it or written to it; a change the
    // processor's parameter already matches is not written back.
    std::array<float, numParameters> hostValues{};
    bool applyingHostSize = false;

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (Lv2EditorUi)
};

} // namespace aurvel::lv2
