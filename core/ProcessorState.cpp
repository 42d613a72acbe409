#include "AurvelProcessor.h"

#include "UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace aurvel
{
namespace
{
const juce::Identifier stateType{"AURVEL"};
const juce::Identifier parameterType{"PARAM"};
const juce::Identifier presetProperty{"preset"};
const juce::Identifier programProperty{"program"};
const juce::Identifier locksProperty{"locks"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

constexpr int allTabLocks = (1 << numTabs) - 1;

// Reads a decimal integer as the framework does, saturating where its reader would overflow.
int readWholeNumber (const juce::var& value)
{
    const auto text = value.toString();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::int64 magnitude = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c < '0' || c > '9')
            break;
        magnitude = std::min<juce::int64> (magnitude * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return (int) (negative ? -magnitude : magnitude);
}

// The tree keeps an attribute given twice twice: lookups see the first, a save writes the last.
// Keeping only the first makes a save hold what the load used.
void keepFirstOfEachProperty (juce::ValueTree& node)
{
    std::vector<std::pair<juce::Identifier, juce::var>> firsts;
    bool repeated = false;
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        const bool seen =
            std::any_of (firsts.begin(), firsts.end(), [&name] (const auto& p) { return p.first == name; });
        if (seen)
            repeated = true;
        else
            firsts.emplace_back (name, node.getProperty (name));
    }
    if (!repeated)
        return;

    node.removeAllProperties (nullptr);
    for (const auto& [name, value] : firsts)
        node.setProperty (name, value, nullptr);
}

juce::ValueTree findParameterChild (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.hasType (parameterType) && child[idProperty].toString() == id)
            return child;
    return {};
}

// States written before the width was split into bands hold one "width" for the three upper bands.
void convertLegacyWidth (juce::ValueTree& state)
{
    const auto width = findParameterChild (state, "width");
    if (!width.isValid() || findParameterChild (state, parameterIds[pWidthLowMid]).isValid())
        return;

    for (const auto index : {pWidthLowMid, pWidthHighMid, pWidthHigh})
    {
        juce::ValueTree band (parameterType);
        band.setProperty (idProperty, parameterIds[(size_t) index], nullptr);
        // Without a value the band takes its default, as a missing value does everywhere else.
        if (width.hasProperty (valueProperty))
            band.setProperty (valueProperty, width[valueProperty], nullptr);
        state.appendChild (band, nullptr);
    }
}

// The tree connects each parameter to the last child that carries its id and, for a parameter
// without one, adds a child without a value; writing the default into such children here means
// every saved state and preset file holds a value for every parameter.
void giveEveryParameterAValue (juce::ValueTree& state)
{
    for (int index = 0; index < numParameters; ++index)
    {
        const juce::String id (parameterIds[(size_t) index]);
        juce::ValueTree connected;
        for (const auto& child : state)
            if (child[idProperty].toString() == id)
                connected = child;

        if (!connected.isValid())
        {
            connected = juce::ValueTree (parameterType);
            connected.setProperty (idProperty, id, nullptr);
            state.appendChild (connected, nullptr);
        }
        if (!connected.hasProperty (valueProperty))
            connected.setProperty (valueProperty, parameterTable()[(size_t) index].defaultValue, nullptr);
    }
}

// The parameter tree passes "nan" on as a NaN raw value and treats "inf" as a number, so a
// non-finite value becomes the parameter's default before the tree sees it.
void replaceNonFiniteValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        const int index = findParameterIndex (child[idProperty].toString());
        if (index < 0 || !child.hasProperty (valueProperty))
            continue;
        if (!std::isfinite ((double) child[valueProperty]))
            child.setProperty (valueProperty, parameterTable()[(size_t) index].defaultValue, nullptr);
    }
}
} // namespace

void AurvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // A loaded state's own attributes may stand in another order; these three lead in this one.
    for (const auto& property : {presetProperty, programProperty, locksProperty})
        state.removeProperty (property, nullptr);
    state.setProperty (presetProperty, getCurrentPresetName(), nullptr);
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.setProperty (locksProperty, tabLocks.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AurvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readXmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    if (!state.isValid())
        return;
    keepFirstOfEachProperty (state);
    for (auto child : state)
        keepFirstOfEachProperty (child);
    if (state.getType() != stateType)
    {
        // Written back under the tree's own type, so later saves carry the usual root name.
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (state, nullptr);
        state = renamed;
    }

    const auto& presets = getFactoryPresets();
    const auto name = state.hasProperty (presetProperty) ? state[presetProperty].toString() : presets.front().name;
    int program = juce::jlimit (0, (int) presets.size() - 1, readWholeNumber (state[programProperty]));
    const int locks = readWholeNumber (state[locksProperty]) & allTabLocks;
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            program = (int) i;

    convertLegacyWidth (state);
    replaceNonFiniteValues (state);
    giveEveryParameterAValue (state);

    // The timer's program step and the message thread's preset loads wait until this load is whole.
    const std::lock_guard<std::recursive_mutex> loading (stateLoadMutex);

    setCurrentPresetName (name);
    currentProgram = program;
    tabLocks = locks;

    parameters.replaceState (state);
    listen.noteStateLoad();
    takeParameterSnapshot();

    // A program change the host asked for before this load is superseded by it: hosts that reopen a
    // project send the last program first, and the restored values must survive it. One that names
    // the restored program is the host's usual re-selection and is used up here, as the timer would.
    const int pending = pendingProgram.exchange (-1);
    programRestored = pending != program;

    hearMode.exchange (Processed);
}

} // namespace aurvel
