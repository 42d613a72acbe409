// What a plug-in host loads: the processor together with its window, which only the plug-in builds carry.

#include <AurvelEditor.h>
#include <AurvelProcessor.h>

namespace aurvel
{
namespace
{
class AurvelPlugin final : public AurvelProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override { return new AurvelEditor (*this); }
    bool hasEditor() const override { return true; }
};
} // namespace
} // namespace aurvel

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new aurvel::AurvelPlugin();
}
