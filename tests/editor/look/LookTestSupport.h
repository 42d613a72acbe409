#pragma once

// What the look tests share: one editor's look resources, offscreen painting, pixel probes besides the
// tests' shared ones, synthesised mouse events and a listener that counts host gestures.

#include <AurvelLook.h>
#include <EditorFonts.h>
#include <Theme.h>

#include <AurvelProcessor.h>

#include <Pixels.h>
#include <RawParameters.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

namespace aurvel::test
{

// The typefaces, the current-theme slot and the look, wired as the editor wires them.
struct LookRig
{
    LookRig();
    void useTheme (int index);
    const Theme& current() const { return *theme; }

    EditorTypefaces typefaces;
    const Theme* theme = &themes[0];
    AurvelLook look{&typefaces, &theme};
};

// The component and its children painted over a backdrop colour, at `scale` pixels per unit.
juce::Image paintOn (juce::Component& component, juce::Colour backdrop, float scale);

juce::String lowerName (const Theme& theme);

// `top` at `alpha` over an opaque `under`.
juce::Colour over (juce::Colour under, juce::Colour top, float alpha);

juce::Colour pixelAt (const juce::Image& image, int x, int y);
bool sameImage (const juce::Image& a, const juce::Image& b);

// A mouse event as the framework would deliver it to `target` (positions in its own coordinates).
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                          juce::Point<float> downPosition = {}, bool dragged = false);

// A press and release on the middle of a button, as a click with the left button.
void clickWithMouse (juce::Component& component);

// Counts what the processor tells a host, per parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& processorToWatch);
    ~HostRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    juce::AudioProcessor& processor;
    std::map<int, int> changes, begins, ends;
};

} // namespace aurvel::test
