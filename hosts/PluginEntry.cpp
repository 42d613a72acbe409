// What a plug-in host loads: the processor together with its window, which only the plug-in builds carry.

#include "StandaloneEditorSize.h"

#include <AurvelEditor.h>
#include <AurvelProcessor.h>

namespace aurvel
{
namespace
{
// A factory rather than a subclass: the processor stays the most derived class, so a host that
// destroys it on its own thread finds its message-thread hold engaged before any part of it goes.
juce::AudioProcessorEditor* makeWindow (EditorModel& model)
{
    auto* editor = new AurvelEditor (model);
    keepStandaloneEditorSize (*editor);
    return editor;
}
} // namespace
} // namespace aurvel

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new aurvel::AurvelProcessor (aurvel::makeWindow);
}
