#include "Lv2EditorUi.h"

#include "Lv2Ports.h"

#include <ParameterTable.h>

#include <cmath>
#include <cstring>

namespace aurvel::lv2
{

namespace
{
constexpr uint32_t floatProtocol = 0;

// A port value and a parameter's value differ only by the rounding of the trip through 0 to 1.
bool sameValue (const juce::RangedAudioParameter& parameter, float a, float b)
{
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= 1.0e-6f * (range.end - range.start);
}
} // namespace

Lv2EditorUi::Lv2EditorUi (Lv2Instance& instanceToShow, LV2UI_Widget parentWindow, const Lv2UiHost& hostFeatures) :
    instance (instanceToShow), processor (instanceToShow.getProcessor()), host (hostFeatures)
{
    // One editor per processor: a second UI of the same instance would share the first's window.
    if (processor.getActiveEditor() != nullptr || !processor.hasEditor())
        return;

    auto& tree = processor.getParameterTree();
    for (size_t row = 0; row < parameters.size(); ++row)
    {
        parameters[row] = tree.getParameter (parameterTable()[row].id);
        if (parameters[row] == nullptr)
            continue;
        // The port's value as the audio thread last took it, which the tree may not have yet.
        hostValues[row] = instance.getPortValue ((int) row);
        parameters[row]->addListener (this);
    }

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    setOpaque (true);
    setSize (editor->getWidth(), editor->getHeight());
    addAndMakeVisible (*editor);
    addToDesktop (0, parentWindow);
    editor->addComponentListener (this);
    setVisible (true);
    instance.setEditorShowing (true);
    askHostForEditorSize();
}

Lv2EditorUi::~Lv2EditorUi()
{
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->removeListener (this);
    if (editor != nullptr)
    {
        instance.setEditorShowing (false);
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    removeFromDesktop();
}

LV2UI_Widget Lv2EditorUi::getWidget()
{
    return getWindowHandle();
}

void Lv2EditorUi::portEvent (uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    const int row = rowOfPort (portIndex);
    if (row < 0 || format != floatProtocol || bufferSize != sizeof (float) || buffer == nullptr)
        return;
    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (float));
    if (!std::isfinite (value))
        return;

    // Only taken note of: the instance brings the port's value into the tree from the run that
    // reads it, and the control follows the tree. Setting the tree here as well would let an event
    // a host queued before a restored state undo that state.
    hostValues[(size_t) row] = value;
}

int Lv2EditorUi::hostResized (int width, int height)
{
    const juce::ScopedValueSetter<bool> guard (applyingHostSize, true);
    setSize (width, height);
    return 0;
}

void Lv2EditorUi::idle()
{
    eventLoop->dispatchPending();
}

void Lv2EditorUi::parameterValueChanged (int parameterIndex, float newValue)
{
    // What the editor, a program or a pick changes, on the message thread, goes to the host's port;
    // a change made on another thread (a state a host restores there) reaches it with the state.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    const int row = rowOfProcessorParameter (parameterIndex);
    if (row < 0)
        return;
    auto& parameter = *parameters[(size_t) row];
    float value = parameter.convertFrom0to1 (newValue);
    // The instance's bringing of the host's port values into the tree, and values the host has.
    const bool hostHasIt = instance.isTakingPortValues() || sameValue (parameter, value, hostValues[(size_t) row]);
    hostValues[(size_t) row] = value;
    if (hostHasIt)
        return;
    host.write (host.controller, portOfParameter (row), sizeof (float), floatProtocol, &value);
}

void Lv2EditorUi::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (host.touch == nullptr || host.touch->touch == nullptr || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    const int row = rowOfProcessorParameter (parameterIndex);
    if (row >= 0)
        host.touch->touch (host.touch->handle, portOfParameter (row), gestureIsStarting);
}

void Lv2EditorUi::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && !applyingHostSize)
        askHostForEditorSize();
}

void Lv2EditorUi::resized()
{
    if (editor == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (applyingHostSize, true);
    editor->setBoundsConstrained (getLocalBounds());
}

void Lv2EditorUi::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

int Lv2EditorUi::rowOfProcessorParameter (int parameterIndex) const noexcept
{
    for (size_t row = 0; row < parameters.size(); ++row)
        if (parameters[row] != nullptr && parameters[row]->getParameterIndex() == parameterIndex)
            return (int) row;
    return -1;
}

int Lv2EditorUi::rowOfPort (uint32_t portIndex) const noexcept
{
    const int row = parameterOfPort (portIndex);
    return row >= 0 && parameters[(size_t) row] != nullptr ? row : -1;
}

void Lv2EditorUi::askHostForEditorSize()
{
    if (editor == nullptr)
        return;
    const int width = editor->getWidth(), height = editor->getHeight();
    {
        const juce::ScopedValueSetter<bool> guard (applyingHostSize, true);
        setSize (width, height);
    }
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, width, height);
}

} // namespace aurvel::lv2
