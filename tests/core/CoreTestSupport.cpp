/*
 * Gives the core tests their access to a processor: parameters are read and written by index in
 * real units, and whole states are saved, loaded, built by hand or unpacked to text. Hand-made XML
 * from makeStateXml goes through wrapAsStateBlock to become a block that loadState can pass on,
 * while stateText undoes the same wrapping. A snapshot from observe, taken before and after a
 * load, shows whether anything changed. The functions keep no state of their own; the index order
 * of parameterIds ties them together.
 */
#include "CoreTestSupport.h"

#include <cmath>

namespace aurvel::testing
{

// Entry i belongs to parameterIds[i]. If a parameter is added without a value here, the array
// still compiles and the last entry is silently zero.
const std::array<float, numParameters> awayFromDefaults{137.0f, 2.3f,   -1.7f,  0.4f,  -4.1f, 5.9f, -25.0f, 3.0f, 40.0f,
                                                        90.0f,  135.0f, 150.0f, -2.4f, 12.0f, 1.0f, 73.0f,  2.0f};

float raw (AurvelProcessor& processor, int index)
{
    return processor.getParameterTree().getRawParameterValue (parameterIds[(size_t) index])->load();
}

// The host-facing setter takes a position from 0 to 1, so the real value is first converted
// through the parameter's own range.
void setRaw (AurvelProcessor& processor, int index, float value)
{
    auto& tree = processor.getParameterTree();
    auto* parameter = tree.getParameter (parameterIds[(size_t) index]);
    parameter->setValueNotifyingHost (tree.getParameterRange (parameterIds[(size_t) index]).convertTo0to1 (value));
}

std::array<float, numParameters> rawValues (AurvelProcessor& processor)
{
    std::array<float, numParameters> values{};
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = raw (processor, i);
    return values;
}

::testing::AssertionResult sameValues (const std::array<float, numParameters>& actual,
                                       const std::array<float, numParameters>& expected)
{
    // Written as a negated "less or equal" so that NaN counts as a mismatch: every comparison with
    // NaN is false, and a plain "greater than" would let it pass.
    for (int i = 0; i < numParameters; ++i)
        if (!(std::abs (actual[(size_t) i] - expected[(size_t) i]) <= 0.001f))
            return ::testing::AssertionFailure()
                   << parameterIds[(size_t) i] << " is " << actual[(size_t) i] << ", expected " << expected[(size_t) i];
    return ::testing::AssertionSuccess();
}

void setEveryParameterAwayFromDefaults (AurvelProcessor& processor)
{
    for (int i = 0; i < numParameters; ++i)
        setRaw (processor, i, awayFromDefaults[(size_t) i]);
}

juce::MemoryBlock wrapAsStateBlock (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length counts UTF-8 bytes, not characters, and leaves out the closing zero.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    // Trims the block to what was written, as the stream may have reserved more room than that.
    out.flush();
    return block;
}

juce::MemoryBlock saveState (AurvelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (AurvelProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String stateText (const juce::MemoryBlock& block)
{
    // Eight bytes of header and one closing zero surround the text, so a 19-byte block holds 10
    // bytes of text and one of 9 or fewer holds none.
    if (block.getSize() <= 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::String makeStateXml (const juce::String& rootAttributes,
                           std::initializer_list<std::pair<const char*, const char*>> params)
{
    // The attributes follow the tag name directly, so they must begin with a space. Nothing here
    // is escaped.
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <AURVEL" + rootAttributes + ">";
    for (const auto& [id, value] : params)
    {
        xml << "<PARAM id=\"" << id << "\"";
        if (value != nullptr)
            xml << " value=\"" << value << "\"";
        xml << "/>";
    }
    return xml + "</AURVEL>";
}

bool ObservableState::operator== (const ObservableState& other) const
{
    // Values are compared exactly, without the tolerance of sameValues, so even a tiny shift
    // counts as a change.
    return values == other.values && presetName == other.presetName && program == other.program &&
           locks == other.locks && stateLoadCount == other.stateLoadCount;
}

ObservableState observe (AurvelProcessor& processor)
{
    // Filled by position, so this order must match the order of the fields in ObservableState.
    return {rawValues (processor), processor.getCurrentPresetName(), processor.getCurrentProgram(),
            processor.getTabLocks(), processor.getListen().getStateLoadCount()};
}

::testing::AssertionResult allParametersFiniteAndInRange (AurvelProcessor& processor)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& definition = parameterTable()[(size_t) i];
        const float value = raw (processor, i);
        if (!std::isfinite (value) || value < definition.minimum || value > definition.maximum)
            return ::testing::AssertionFailure() << definition.id << " = " << value;

        // The position the host sees is checked as well as the raw value, since the two are read
        // through different paths.
        const float normalised = processor.getParameters()[i]->getValue();
        if (!std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << definition.id << " normalised = " << normalised;
    }
    return ::testing::AssertionSuccess();
}

} // namespace aurvel::testing
