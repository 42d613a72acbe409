#include "AurvelProcessor.h"

#include "UserPresets.h"

#include <cmath>

namespace aurvel
{

AurvelProcessor::AurvelProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    currentPresetName (getFactoryPresets().front().name), parameters (*this, nullptr, "AURVEL", createParameterLayout())
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterIds[i]);

    // The parameter defaults are exactly the first built-in row, so nothing is written here.
    setCurrentPresetName (getFactoryPresets().front().name);
    takeParameterSnapshot();
    startTimer (50);
}

AurvelProcessor::~AurvelProcessor()
{
    // A host that destroys the instance on its own thread would otherwise race the wrapper's message
    // thread into this object's timers; a message thread that never takes the call is running none.
    messageThreadHold.engage (2000);
    stopTimer();
    listen.stop();
}

//==============================================================================
void AurvelProcessor::prepareToPlay (double sampleRate, int)
{
    const auto captureHeld = listen.holdCapture();
    chain.prepare (sampleRate, std::max (1, getTotalNumOutputChannels()));
    setLatencySamples (chain.getLatencySamples());
}

void AurvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int c = getTotalNumInputChannels(); c < n; ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    const auto settings = makeChainSettings();
    chain.process (buffer.getArrayOfWritePointers(), n, buffer.getNumSamples(), settings);
}

void AurvelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Bypass still runs the chain, at neutral settings, so the reported latency holds.
    ChainSettings neutral;
    neutral.push = 0.0f;
    neutral.eqLow = neutral.eqLowMid = neutral.eqMid = neutral.eqPresence = neutral.eqAir = 0.0f;
    neutral.punch = 0.0f;
    neutral.glueMode = 2;
    neutral.widthLow = 0.0f;
    neutral.widthLowMid = neutral.widthHighMid = neutral.widthHigh = 1.0f;
    neutral.ceilingDb = -1.0f;
    neutral.drive = 0.0f;
    neutral.truePeak = true;
    neutral.mix = 1.0f;
    neutral.hearMode = Processed;

    const int n = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    chain.process (buffer.getArrayOfWritePointers(), n, buffer.getNumSamples(), neutral);
}

bool AurvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (input != output)
        return false;
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
double AurvelProcessor::getTargetLufs() const
{
    const int index = (int) rawValues[pTarget]->load();
    if (index < 0)
        return -14.0;
    static constexpr double targets[] = {-14.0, -11.0, -8.0};
    return targets[std::min (index, 2)];
}

ChainSettings AurvelProcessor::makeChainSettings() const noexcept
{
    auto raw = [this] (int index) { return rawValues[(size_t) index]->load(); };
    auto choice = [&raw] (int index) { return (std::int32_t) std::nearbyint (raw (index)); };

    ChainSettings s;
    s.push = raw (pPush) / 100.0f;
    s.eqLow = raw (pLow);
    s.eqLowMid = raw (pLowMid);
    s.eqMid = raw (pMid);
    s.eqPresence = raw (pPresence);
    s.eqAir = raw (pAir);
    s.punch = raw (pPunch) / 100.0f;
    s.glueMode = choice (pGlue);
    s.widthLow = raw (pWidthLow) / 100.0f;
    s.widthLowMid = raw (pWidthLowMid) / 100.0f;
    s.widthHighMid = raw (pWidthHighMid) / 100.0f;
    s.widthHigh = raw (pWidthHigh) / 100.0f;
    s.ceilingDb = raw (pCeiling);
    s.drive = raw (pDrive) / 100.0f;
    s.truePeak = choice (pLimit) == 0;
    s.mix = raw (pMix) / 100.0f;
    s.hearMode = hearMode.load();
    return s;
}

//==============================================================================
juce::String AurvelProcessor::getCurrentPresetName() const
{
    std::lock_guard<std::mutex> lock (presetInfoMutex);
    return currentPresetName;
}

void AurvelProcessor::setCurrentPresetName (const juce::String& name)
{
    std::lock_guard<std::mutex> lock (presetInfoMutex);
    currentPresetName = name;
}

void AurvelProcessor::applyPreset (const FactoryPreset& preset)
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

void AurvelProcessor::applyProgram (int index)
{
    const auto& presets = getFactoryPresets();
    index = juce::jlimit (0, (int) presets.size() - 1, index);
    currentProgram = index;
    applyPreset (presets[(size_t) index]);
}

FactoryPreset AurvelProcessor::makePresetFromCurrent() const
{
    FactoryPreset preset;
    preset.name = getCurrentPresetName();
    for (size_t i = 0; i < rawValues.size(); ++i)
        preset.values[i] = rawValues[i]->load();
    return preset;
}

void AurvelProcessor::takeParameterSnapshot()
{
    std::vector<float> values;
    for (auto* parameter : getParameters())
        values.push_back (parameter->getValue());

    const std::lock_guard<std::mutex> lock (presetInfoMutex);
    parameterSnapshot.swap (values);
}

bool AurvelProcessor::isModifiedSincePreset() const
{
    const auto& list = getParameters();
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

//==============================================================================
int AurvelProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}

int AurvelProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String AurvelProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, index)].name;
}

void AurvelProcessor::setCurrentProgram (int index)
{
    index = juce::jlimit (0, getNumPrograms() - 1, index);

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

void AurvelProcessor::applyPendingProgram()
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

void AurvelProcessor::toggleTabLock (int tab)
{
    if (tab < 0 || tab >= numTabs)
        return;
    tabLocks.fetch_xor (1 << tab);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

bool AurvelProcessor::saveUserPreset (const juce::String& typedName)
{
    return aurvel::saveUserPreset (*this, typedName);
}

void AurvelProcessor::loadUserPreset (const juce::String& name)
{
    aurvel::loadUserPreset (*this, name);
}

void AurvelProcessor::timerCallback()
{
    applyPendingProgram();
    updateListen();
}

} // namespace aurvel
