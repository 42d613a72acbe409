/*
 * Runs the host's audio through the chain and turns the parameters into the chain's settings. The
 * constructor keeps a pointer to each parameter's atomic value, and processBlock reads them once
 * per block through makeChainSettings, so a whole block runs on one set of values. Bypass takes
 * the same path with fixed settings. Pending programs and LISTEN are handled by a 50 ms timer
 * instead of the audio callback.
 */
#include "AurvelProcessor.h"

#include "UserPresets.h"

#include <cmath>

namespace aurvel
{

AurvelProcessor::AurvelProcessor (EditorFactory editorFactory) :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    makeEditor (editorFactory), parameters (*this, nullptr, "AURVEL", createParameterLayout())
{
    // The parameter indices such as pPush index this array, so parameterIds must keep the same
    // order. Holding the pointers spares the audio thread a lookup by ID.
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterIds[i]);
    startTimer (50);
}

AurvelProcessor::~AurvelProcessor()
{
    // A host that destroys the instance on its own thread would otherwise race the wrapper's message
    // thread into this object's timers; a message thread that never takes the call is running none.
    messageThreadHold.engage (2000);
    // The timer goes first because its step updates LISTEN, which must not be driven again once
    // stopped.
    stopTimer();
    listen.stop();
}

//==============================================================================
void AurvelProcessor::prepareToPlay (double sampleRate, int)
{
    const auto captureHeld = listen.holdCapture();
    // With no output channels the chain is still prepared for one. The latency is read only
    // afterwards, so the host gets the figure for the chain as now prepared.
    chain.prepare (sampleRate, std::max (1, getTotalNumOutputChannels()));
    setLatencySamples (chain.getLatencySamples());
}

void AurvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    // Output channels without a matching input may hold leftover data, so they are silenced before
    // the chain reads them in place.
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
    // Matching sets are not enough: two disabled buses are equal too, and are turned down here.
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
double AurvelProcessor::getTargetLufs() const
{
    const int index = (int) rawValues[pTarget]->load();
    if (index < 0)
        return -14.0;
    // Indices past the end take the last entry, so 1 gives -11 and 5 gives -8.
    static constexpr double targets[] = {-14.0, -11.0, -8.0};
    return targets[std::min (index, 2)];
}

ChainSettings AurvelProcessor::makeChainSettings() const noexcept
{
    auto raw = [this] (int index) { return rawValues[(size_t) index]->load(); };
    // Rounds instead of truncating, so a choice stored as 1.9999 still selects 2.
    auto choice = [&raw] (int index) { return (std::int32_t) std::nearbyint (raw (index)); };

    ChainSettings s;
    // Percentages become fractions, 35 giving 0.35, while the EQ gains and the ceiling pass
    // through unscaled.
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
void AurvelProcessor::toggleTabLock (int tab)
{
    if (state.toggleTabLock (tab))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

const juce::String AurvelProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    // Out-of-range indices get the nearest preset's name, -1 the first one's; the list must not be
    // empty.
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, index)].name;
}

void AurvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    state.save (destData);
}

void AurvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only a successful load resets the hear mode; a rejected one leaves the listener's choice
    // alone.
    if (state.load (data, sizeInBytes))
        hearMode.exchange (Processed);
}

bool AurvelProcessor::saveUserPreset (const juce::String& typedName)
{
    // The qualifier is needed because the member of the same name hides the free function.
    return aurvel::saveUserPreset (*this, typedName);
}

void AurvelProcessor::loadUserPreset (const juce::String& name)
{
    aurvel::loadUserPreset (*this, name);
}

void AurvelProcessor::runTimerStep()
{
    // Runs before the LISTEN update, so that update follows any program change made in the same
    // step.
    state.applyPendingProgram();
    updateListen();
}

void AurvelProcessor::timerCallback()
{
    runTimerStep();
}

} // namespace aurvel
