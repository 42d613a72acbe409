#include "StandaloneEditorSize.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace aurvel
{
namespace
{
constexpr const char* widthKey = "editorWidth";
constexpr const char* heightKey = "editorHeight";

// The standalone's settings, owned by its window: written back by the framework when the program quits.
juce::PropertySet* standaloneSettings()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
            if (auto* holder = window->getPluginHolder())
                return holder->settings.get();
    return nullptr;
}

// Follows the editor's size into the settings, and goes with the editor.
class SizeKeeper : private juce::ComponentListener
{
public:
    SizeKeeper (juce::Component& e, juce::PropertySet& s) : editor (e), settings (s)
    {
        editor.addComponentListener (this);
    }

private:
    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (!wasResized)
            return;
        settings.setValue (widthKey, c.getWidth());
        settings.setValue (heightKey, c.getHeight());
    }

    void componentBeingDeleted (juce::Component&) override
    {
        editor.removeComponentListener (this);
        delete this;
    }

    juce::Component& editor;
    juce::PropertySet& settings;
};
} // namespace

void keepStandaloneEditorSize (juce::AudioProcessorEditor& editor)
{
    if (editor.processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    auto* settings = standaloneSettings();
    if (settings == nullptr)
        return;

    const int width = settings->getIntValue (widthKey, 0);
    const int height = settings->getIntValue (heightKey, 0);
    // The editor's own limits and aspect ratio decide what a stored size becomes, the width leading, as
    // it did when the size was stored, so that a size comes back to the pixel.
    if (width > 0 && height > 0)
    {
        juce::Rectangle<int> bounds (0, 0, width, height);
        if (auto* constrainer = editor.getConstrainer())
            constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, false, true);
        editor.setSize (bounds.getWidth(), bounds.getHeight());
    }
    new SizeKeeper (editor, *settings);
}

} // namespace aurvel
