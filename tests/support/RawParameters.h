#pragma once

// The processor's parameters by id, read and set in their own units, as the editor's controls and a
// host's automation set them.

#include <AurvelProcessor.h>

namespace aurvel::test
{

inline juce::RangedAudioParameter& parameter (AurvelProcessor& processor, const juce::String& id)
{
    auto* p = processor.getParameterTree().getParameter (id);
    jassert (p != nullptr);
    return *p;
}

inline float rawValue (AurvelProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

inline void setParameter (AurvelProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

} // namespace aurvel::test
