#include "ProcessorState.h"

#include "Parameters.h"
#include "StoredNumbers.h"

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

ProcessorState::ProcessorState (juce::AudioProcessor& processorToServe, juce::AudioProcessorValueTreeState& tree,
                                std::function<void()> onStateLoaded) :
    processor (processorToServe),
    parameters (tree), stateLoaded (std::move (onStateLoaded)), currentPresetName (getFactoryPresets().front().name)
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterIds[i]);

    // The parameter defaults are exactly the first built-in row, so nothing is written here.
    setCurrentPresetName (getFactoryPresets().front().name);
    takeParameterSnapshot();
}

juce::String ProcessorState::getCurrentPresetName() const
{
    std::lock_guard<std::mutex> lock (presetInfoMutex);
    return currentPresetName;
}

void ProcessorState::setCurrentPresetName (const juce::String& name)
{
    std::lock_guard<std::mutex> lock (presetInfoMutex);
    currentPresetName = name;
}

void ProcessorState::applyPreset (const Preset& preset)
{
    const std::lock_guard<std::recursive_mutex> loading (stateLoadMutex);
    const int locks = tabLocks.load();
    for (int i = 0; i < numParameters; ++i)
    {
        if (i == pTarget)
            continue;
        const int tab = tabOwningParameter (i);
        if (tab >= 0 && (locks & (1 << tab)) != 0)
            continue;
        auto* parameter = parameters.getParameter (parameterIds[(size_t) i]);
        if (parameter == nullptr)
            continue;
        const auto& range = parameters.getParameterRange (parameterIds[(size_t) i]);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (preset.values[(size_t) i])));
        parameter->endChangeGesture();
    }
    setCurrentPresetName (preset.name);
    takeParameterSnapshot();
}

void ProcessorState::applyProgram (int index)
{
    const auto& presets = getFactoryPresets();
    index = juce::jlimit (0, (int) presets.size() - 1, index);
    currentProgram = index;
    applyPreset (presets[(size_t) index]);
}

Preset ProcessorState::makePresetFromCurrent() const
{
    Preset preset;
    preset.name = getCurrentPresetName();
    for (size_t i = 0; i < rawValues.size(); ++i)
        preset.values[i] = rawValues[i]->load();
    return preset;
}

void ProcessorState::takeParameterSnapshot()
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    const std::lock_guard<std::mutex> lock (presetInfoMutex);
    parameterSnapshot.swap (values);
}

bool ProcessorState::isModifiedSincePreset() const
{
    const auto& list = processor.getParameters();
    const std::lock_guard<std::mutex> lock (presetInfoMutex);
    if (list.isEmpty() || parameterSnapshot.size() != (size_t) list.size())
        return false;

    for (int i = 0; i < list.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i]);
        if (withId != nullptr && withId->paramID == parameterIds[pTarget])
            continue;
        if (std::abs (list[i]->getValue() - parameterSnapshot[(size_t) i]) > 0.0001f)
            return true;
    }
    return false;
}

void ProcessorState::setCurrentProgram (int index)
{
    index = juce::jlimit (0, (int) getFactoryPresets().size() - 1, index);

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        const std::lock_guard<std::recursive_mutex> loading (stateLoadMutex);
        // A host that restores a state and then re-selects the same program keeps the restored values.
        if (programRestored.exchange (false) && index == currentProgram.load())
            return;
        applyProgram (index);
        return;
    }
    pendingProgram.exchange (index);
}

void ProcessorState::applyPendingProgram()
{
    // A request that meets a state load in progress waits for the next tick rather than stall this thread.
    const std::unique_lock<std::recursive_mutex> loading (stateLoadMutex, std::try_to_lock);
    if (!loading.owns_lock())
        return;
    const int pending = pendingProgram.exchange (-1);
    if (pending < 0)
        return;
    const bool restored = programRestored.exchange (false);
    if (!(restored && pending == currentProgram.load()))
        applyProgram (pending);
}

bool ProcessorState::toggleTabLock (int tab)
{
    if (tab < 0 || tab >= numTabs)
        return false;
    tabLocks.fetch_xor (1 << tab);
    return true;
}

//==============================================================================
void ProcessorState::save (juce::MemoryBlock& destData) const
{
    auto state = parameters.copyState();

    // A loaded state's own attributes may stand in another order; these three lead in this one.
    for (const auto& property : {presetProperty, programProperty, locksProperty})
        state.removeProperty (property, nullptr);
    state.setProperty (presetProperty, getCurrentPresetName(), nullptr);
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.setProperty (locksProperty, tabLocks.load(), nullptr);
    writeValuesAsText (state);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool ProcessorState::load (const void* data, int sizeInBytes)
{
    const auto xml = readXmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return false;

    auto state = juce::ValueTree::fromXml (*xml);
    if (!state.isValid())
        return false;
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

    restoreDecimalPoints (state);
    convertLegacyWidth (state);
    replaceNonFiniteValues (state);
    giveEveryParameterAValue (state);

    // The timer's program step and the message thread's preset loads wait until this load is whole.
    const std::lock_guard<std::recursive_mutex> loading (stateLoadMutex);

    setCurrentPresetName (name);
    currentProgram = program;
    tabLocks = locks;

    parameters.replaceState (state);
    stateLoaded();
    takeParameterSnapshot();

    // A program change the host asked for before this load is superseded by it: hosts that reopen a
    // project send the last program first, and the restored values must survive it. One that names
    // the restored program is the host's usual re-selection and is used up here, as the timer would.
    const int pending = pendingProgram.exchange (-1);
    programRestored = pending != program;
    return true;
}

bool ProcessorState::loadParts (const juce::String& presetName, int program, int locks,
                                const std::array<float, numParameters>& values)
{
    juce::ValueTree state (stateType);
    state.setProperty (presetProperty, presetName, nullptr);
    state.setProperty (programProperty, program, nullptr);
    state.setProperty (locksProperty, locks, nullptr);
    for (size_t i = 0; i < values.size(); ++i)
    {
        juce::ValueTree parameter (parameterType);
        parameter.setProperty (idProperty, juce::String (parameterIds[i]), nullptr);
        parameter.setProperty (valueProperty, values[i], nullptr);
        state.appendChild (parameter, nullptr);
    }
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return load (block.getData(), (int) block.getSize());
}

void ProcessorState::restoreIdentity (const std::optional<juce::String>& presetName, std::optional<int> program,
                                      std::optional<int> locks)
{
    const std::lock_guard<std::recursive_mutex> loading (stateLoadMutex);
    if (presetName.has_value())
        setCurrentPresetName (*presetName);
    if (program.has_value())
    {
        const auto& presets = getFactoryPresets();
        currentProgram = juce::jlimit (0, (int) presets.size() - 1, *program);
        // As with a whole state: a program asked for before this restore is superseded by it.
        const int pending = pendingProgram.exchange (-1);
        programRestored = pending != currentProgram.load();
    }
    if (locks.has_value())
        tabLocks = *locks & allTabLocks;
}

} // namespace aurvel
