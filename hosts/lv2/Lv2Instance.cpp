#include "Lv2Instance.h"

#include "Lv2MessageThread.h"

#include <LevelUnits.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The plug-in's entry, which the VST3 and the standalone program use too.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace aurvel::lv2
{
namespace
{
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// The host's largest block, when it tells; any other block size is run just the same.
int findMaxBlockLength (const LV2_Feature* const* features, LV2_URID_Map* map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (options == nullptr || map == nullptr)
        return 0;
    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == maxKey && option->type == intType && option->size == sizeof (std::int32_t) &&
            option->value != nullptr)
            return std::max (0, *static_cast<const std::int32_t*> (option->value));
    return 0;
}

float toDecibels (float gain) noexcept
{
    return gain > 0.0f ? std::max (-70.0f, 20.0f * std::log10 (gain)) : -70.0f;
}
} // namespace

struct Lv2Instance::SharedMessageThread
{
    juce::SharedResourcePointer<Lv2MessageThread> thread;
};

Lv2Instance::Lv2Instance (double rate, const LV2_Feature* const* features) :
    messageThread (std::make_shared<SharedMessageThread>()), sampleRate (rate)
{
    uridMap = static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));
    if (uridMap != nullptr)
    {
        const auto map = [this] (const char* uri) { return uridMap->map (uridMap->handle, uri); };
        urids = {map (LV2_ATOM__String), map (LV2_ATOM__Int),        map (statePresetNameKey),
                 map (stateProgramKey),  map (stateTabLocksKey),     map (stateParametersKey),
                 map (statePortsKey),    map (legacyStateStringKey), map (legacyProgramKey)};
    }
    if (const int offered = findMaxBlockLength (features, uridMap); offered > 0)
        maxBlockLength = offered;

    // Made on the message thread, as hosts of the other formats make it.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* self) -> void*
        {
            static_cast<Lv2Instance*> (self)->processor =
                std::unique_ptr<AurvelProcessor> (dynamic_cast<AurvelProcessor*> (createPluginFilter()));
            return nullptr;
        },
        this);
    jassert (processor != nullptr);

    processor->setPlayConfigDetails (2, 2, sampleRate, maxBlockLength);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);

    auto& tree = processor->getParameterTree();
    for (int i = 0; i < numParameters; ++i)
    {
        treeParameters[(size_t) i] = tree.getParameter (parameterIds[(size_t) i]);
        ranges[(size_t) i] = treeParameters[(size_t) i]->getNormalisableRange();
        const float value = tree.getRawParameterValue (parameterIds[(size_t) i])->load();
        values[(size_t) i] = value;
        lastTreeValues[(size_t) i] = value;
        treeValues[(size_t) i].store (value);
        treeChanges[(size_t) i].store (0);
        portValues[(size_t) i].store (value);
        portChanges[(size_t) i].store (0);
        // A port the host leaves at its default then changes nothing that a restored state set.
        lastPortValues[(size_t) i] = parameterTable()[(size_t) i].defaultValue;
        lastPortSettings[(size_t) i] = legalValue (i, lastPortValues[(size_t) i]);
        portsAsSeen[(size_t) i].store (lastPortSettings[(size_t) i]);
        latestValues[(size_t) i].store (value);
    }
    startTimer (20);
}

Lv2Instance::~Lv2Instance()
{
    // The host may end the instance on any thread: this timer's last call must be over before it
    // goes, and the message thread must be let go again before the processor parks it in turn.
    teardownHold.emplace();
    teardownHold->engage (2000);
    stopTimer();
    teardownHold.reset();

    auto* released = processor.release();
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* p) -> void*
        {
            delete static_cast<AurvelProcessor*> (p);
            return nullptr;
        },
        released);
}

int Lv2Instance::portOfParameterId (const char* id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (id != nullptr && std::strcmp (parameterIds[(size_t) i], id) == 0)
            return (int) portOfParameter (i);
    return -1;
}

float Lv2Instance::getPortValue (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 && parameterIndex < numParameters ? portValues[(size_t) parameterIndex].load() : 0.0f;
}

std::uint32_t Lv2Instance::getPortChanges (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 && parameterIndex < numParameters ? portChanges[(size_t) parameterIndex].load() : 0;
}

//==============================================================================
void Lv2Instance::connectPort (std::uint32_t port, void* data) noexcept
{
    if (port < numPorts)
    {
        ports[port] = data;
        if (const int index = parameterOfPort (port); index >= 0)
            parameterPorts[(size_t) index].store (static_cast<const float*> (data));
    }
}

void Lv2Instance::activate()
{
    processor->prepareToPlay (sampleRate, maxBlockLength);
}

float Lv2Instance::legalValue (int index, float value) const noexcept
{
    // As the parameter tree stores a value a host sets: clamped and on the parameter's steps.
    const auto& range = ranges[(size_t) index];
    return range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (value)));
}

void Lv2Instance::takeTreeChanges() noexcept
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const auto changes = treeChanges[i].load (std::memory_order_acquire);
        if (changes != seenTreeChanges[i])
        {
            seenTreeChanges[i] = changes;
            values[i] = treeValues[i].load();
        }
    }
}

void Lv2Instance::takePortChanges() noexcept
{
    if (const auto restores = portRestores.load (std::memory_order_acquire); restores != seenPortRestores)
    {
        seenPortRestores = restores;
        for (size_t i = 0; i < (size_t) numParameters; ++i)
            lastPortValues[i] = lastPortSettings[i] = restoredPortSettings[i].load();
    }
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const auto* port = static_cast<const float*> (ports[portOfParameter ((int) i)]);
        if (port == nullptr)
            continue;
        const float value = *port;
        if (value == lastPortValues[i] || !std::isfinite (value))
            continue;
        const float setting = legalValue ((int) i, value);
        if (setting == lastPortSettings[i])
            continue;
        lastPortValues[i] = value;
        lastPortSettings[i] = setting;
        portsAsSeen[i].store (setting);
        values[i] = setting;
        portValues[i].store (values[i]);
        latestValues[i].store (values[i]);
        portChanges[i].fetch_add (1, std::memory_order_release);
    }
}

void Lv2Instance::run (std::uint32_t numSamples) noexcept
{
    // The tree's changes first: a port the host changed in the meantime is the later word.
    takeTreeChanges();
    takePortChanges();
    process (numSamples);
    writeOutputs();
    runs.fetch_add (1, std::memory_order_release);
}

void Lv2Instance::process (std::uint32_t numSamples) noexcept
{
    const auto* inLeft = static_cast<const float*> (ports[portInputLeft]);
    const auto* inRight = static_cast<const float*> (ports[portInputRight]);
    auto* outLeft = static_cast<float*> (ports[portOutputLeft]);
    auto* outRight = static_cast<float*> (ports[portOutputRight]);
    if (outLeft == nullptr || numSamples == 0)
        return;

    // A host that connects one channel on either side runs the mono configuration.
    const bool stereo = inRight != nullptr && outRight != nullptr;
    const auto copyIn = [numSamples] (const float* from, float* to)
    {
        if (from == nullptr)
            std::fill_n (to, numSamples, 0.0f);
        else if (from != to)
            std::memmove (to, from, numSamples * sizeof (float));
    };
    copyIn (inLeft, outLeft);
    if (stereo)
        copyIn (inRight, outRight);

    const auto* enabled = static_cast<const float*> (ports[portEnabled]);
    const bool bypassed = enabled != nullptr && !(*enabled > 0.5f);
    float* channels[2] = {outLeft, outRight};
    processor->processWithValues (channels, stereo ? 2 : 1, (int) numSamples, values, bypassed);
}

void Lv2Instance::writeOutputs() noexcept
{
    const auto write = [this] (std::uint32_t port, float value)
    {
        if (auto* out = static_cast<float*> (ports[port]))
            *out = value;
    };
    write (portLatency, (float) processor->getLatencySamples());

    auto& meters = processor->getChain().meters;
    const bool take = !editorShowing.load();
    write (portLoudness, std::max (-70.0f, meters.outputLufs.load()));
    write (portLimiterReduction, take ? meters.limiterReductionDb.exchange (0.0f) : meters.limiterReductionDb.load());
    float glue = 0.0f;
    for (auto& band : meters.glueReductionDb)
        glue = std::max (glue, band.load());
    write (portGlueReduction, glue);
    write (portPeak, toDecibels (take ? meters.outputPeak.exchange (0.0f) : meters.outputPeak.load()));
}

//==============================================================================
void Lv2Instance::runMessageStep()
{
    // Ports the host changed, into the tree, as the tree's own (already legal) values.
    const juce::ScopedValueSetter<bool> taking (takingPortValues, true);
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const auto changes = portChanges[i].load (std::memory_order_acquire);
        if (changes == appliedPortChanges[i])
            continue;
        appliedPortChanges[i] = changes;
        auto* parameter = treeParameters[i];
        const float wanted = portValues[i].load();
        if (parameter->convertFrom0to1 (parameter->getValue()) != wanted)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (wanted));
        // Taken as seen, so that the audio thread is not told again of its own value.
        lastTreeValues[i] = parameter->convertFrom0to1 (parameter->getValue());
    }

    // After a restored state, the snapshot that tells a modified preset is of the host's values,
    // which arrive on the ports of the runs that follow.
    if (snapshotPending.load() && runs.load (std::memory_order_acquire) != runsAtRestore.load())
    {
        snapshotPending = false;
        processor->takeParameterSnapshot();
    }

    publishTreeValues();
}

void Lv2Instance::publishTreeValues()
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const float value = treeParameters[i]->convertFrom0to1 (treeParameters[i]->getValue());
        if (value == lastTreeValues[i])
            continue;
        lastTreeValues[i] = value;
        treeValues[i].store (value);
        latestValues[i].store (value);
        treeChanges[i].fetch_add (1, std::memory_order_release);
    }
}

//==============================================================================
namespace
{
std::string valuesAsText (const std::array<float, numParameters>& list)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
    {
        char value[32];
        std::snprintf (value, sizeof value, "%.9g", (double) list[i]);
        text += (i > 0 ? " " : "") + std::string (parameterIds[i]) + "=" + value;
    }
    return text;
}

// Reads "id=value ..." over the given values; an unknown id or a value that is no finite number
// leaves that parameter as it was.
void readValues (const juce::String& text, std::array<float, numParameters>& list)
{
    for (const auto& token : juce::StringArray::fromTokens (text, " \t\n", ""))
    {
        const int port = Lv2Instance::portOfParameterId (token.upToFirstOccurrenceOf ("=", false, false).toRawUTF8());
        const auto number = token.fromFirstOccurrenceOf ("=", false, false).trim();
        if (port < 0 || number.isEmpty() || !number.containsOnly ("0123456789+-.eE"))
            continue;
        const double value = number.getDoubleValue();
        if (std::isfinite (value))
            list[(size_t) parameterOfPort ((std::uint32_t) port)] = (float) value;
    }
}
} // namespace

LV2_State_Status Lv2Instance::saveState (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    const auto flags = (std::uint32_t) (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    const auto storeText = [&] (LV2_URID key, const std::string& text)
    { store (handle, key, text.c_str(), text.size() + 1, urids.atomString, flags); };
    const auto storeInt = [&] (LV2_URID key, std::int32_t value)
    { store (handle, key, &value, sizeof value, urids.atomInt, flags); };

    std::array<float, numParameters> running{}, seen{};
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        running[i] = latestValues[i].load();
        seen[i] = portsAsSeen[i].load();
        // A port the host changed since the last run is what the next run takes.
        // Read as the host may write it, from another thread.
        float port = seen[i];
        if (const auto* buffer = parameterPorts[i].load())
            __atomic_load (buffer, &port, __ATOMIC_RELAXED);
        if (std::isfinite (port) && port != seen[i])
            if (const float setting = legalValue ((int) i, port); setting != seen[i])
            {
                seen[i] = setting;
                running[i] = setting;
            }
    }
    storeText (urids.presetName, processor->getCurrentPresetName().toStdString());
    storeInt (urids.program, processor->getCurrentProgram());
    storeInt (urids.tabLocks, processor->getTabLocks());
    storeText (urids.parameters, valuesAsText (running));
    storeText (urids.portValues, valuesAsText (seen));
    return LV2_STATE_SUCCESS;
}

// GCC 12 takes a function whose only writes are atomic stores for one without side effects and
// drops the calls to it, so this one is kept out of its interprocedural analysis.
__attribute__ ((noipa)) void Lv2Instance::publishRestoredValues()
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        const float value = treeParameters[i]->convertFrom0to1 (treeParameters[i]->getValue());
        treeValues[i].store (value);
        latestValues[i].store (value);
        // A port change that the message thread has yet to apply would otherwise undo the restore.
        portValues[i].store (value);
        treeChanges[i].fetch_add (1, std::memory_order_release);
    }
}

LV2_State_Status Lv2Instance::restoreState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    const auto fetch = [&] (LV2_URID key, LV2_URID type, size_t& size) -> const void*
    {
        std::uint32_t gotType = 0, flags = 0;
        size = 0;
        const void* data = retrieve (handle, key, &size, &gotType, &flags);
        return data != nullptr && gotType == type ? data : nullptr;
    };
    const auto fetchInt = [&] (LV2_URID key) -> std::optional<int>
    {
        size_t size = 0;
        const void* data = fetch (key, urids.atomInt, size);
        if (data == nullptr || size != sizeof (std::int32_t))
            return std::nullopt;
        std::int32_t value;
        std::memcpy (&value, data, sizeof value);
        return value;
    };
    const auto fetchText = [&] (LV2_URID key) -> std::optional<juce::String>
    {
        size_t size = 0;
        const auto* text = static_cast<const char*> (fetch (key, urids.atomString, size));
        if (text == nullptr)
            return std::nullopt;
        return juce::String::fromUTF8 (text, (int) strnlen (text, size));
    };

    // A state from the framework's earlier build: the processor's whole state in its base64.
    if (const auto text = fetchText (urids.legacyState))
    {
        juce::MemoryBlock block;
        if (!block.fromBase64Encoding (*text))
            return LV2_STATE_ERR_UNKNOWN;
        processor->setStateInformation (block.getData(), (int) block.getSize());
        publishRestoredValues();
        return LV2_STATE_SUCCESS;
    }
    if (const auto program = fetchInt (urids.legacyProgram))
    {
        processor->setCurrentProgram (*program);
        return LV2_STATE_SUCCESS;
    }

    const auto name = fetchText (urids.presetName);
    const auto program = fetchInt (urids.program);
    const auto locks = fetchInt (urids.tabLocks);
    const auto parameters = fetchText (urids.parameters);
    if (!name && !program && !locks && !parameters)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (parameters)
    {
        // A whole state as this wrapper saves it, loaded as the other formats load theirs.
        std::array<float, numParameters> restored{};
        for (size_t i = 0; i < (size_t) numParameters; ++i)
            restored[i] = treeParameters[i]->convertFrom0to1 (treeParameters[i]->getValue());
        readValues (*parameters, restored);
        if (!processor->loadStateParts (name.value_or (processor->getCurrentPresetName()),
                                        program.value_or (processor->getCurrentProgram()),
                                        locks.value_or (processor->getTabLocks()), restored))
            return LV2_STATE_ERR_UNKNOWN;
        publishRestoredValues();
    }
    else
    {
        // A preset: its values come on the ports, and the preset snapshot waits for them.
        processor->restoreIdentity (name, program, locks);
        runsAtRestore = runs.load();
        snapshotPending = true;
    }

    // The settings the ports stood for when the state was saved: the host setting the ports back to
    // them then changes nothing. Handed to the audio thread, as a host may restore while it runs.
    if (const auto seen = fetchText (urids.portValues))
    {
        std::array<float, numParameters> ports{};
        for (size_t i = 0; i < (size_t) numParameters; ++i)
            ports[i] = portsAsSeen[i].load();
        readValues (*seen, ports);
        for (size_t i = 0; i < (size_t) numParameters; ++i)
        {
            const float setting = legalValue ((int) i, ports[i]);
            restoredPortSettings[i].store (setting);
            portsAsSeen[i].store (setting);
        }
        portRestores.fetch_add (1, std::memory_order_release);
    }
    return LV2_STATE_SUCCESS;
}

} // namespace aurvel::lv2
