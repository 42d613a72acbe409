/*
 * Each audio block becomes one in-place run of the chain, with settings built from the raw
 * parameter values and the hear mode, or neutral ones when bypassed. The chain is prepared in
 * prepareToPlay, which also reports its latency to the host. Presets, programs, tab locks and
 * saved states are handed to ProcessorState, which writes to the same parameters the audio path
 * reads. A timer on the message thread applies program changes requested from other threads and
 * keeps LISTEN up to date.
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
    // Caches the value pointers in index order, so the audio thread reads atomics without looking
    // up identifiers by string.
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterIds[i]);
    startTimer (50);
}

AurvelProcessor::~AurvelProcessor()
{
    // A host that destroys the instance on its own thread would otherwise race the wrapper's message
    // thread into this object's timers; a message thread that never takes the call is running none.
    messageThreadHold.engage (2000);
    // Must follow the hold: stopping the timer alone doesn't wait for a callback that has already
    // been picked.
    stopTimer();
    listen.stop();
}

//==============================================================================
void AurvelProcessor::prepareToPlay (double sampleRate, int)
{
    // Held until the function returns, so it covers the whole re-preparation of the chain.
    const auto captureHeld = listen.holdCapture();
    chain.prepare (sampleRate, std::max (1, getTotalNumOutputChannels()), chainUse);
    // Read after prepare, because the latency belongs to the chain as just prepared.
    setLatencySamples (chain.getLatencySamples());
}

void AurvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    // Output channels without an input would carry leftover data: with one input and two outputs,
    // channel 1 is cleared. With equal counts the loop does nothing.
    for (int c = getTotalNumInputChannels(); c < n; ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    const auto settings = makeChainSettings();
    chain.process (buffer.getArrayOfWritePointers(), n, buffer.getNumSamples(), settings);
}

void AurvelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Bypass still runs the chain, at neutral settings, so the reported latency holds.
    const int n = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    chain.process (buffer.getArrayOfWritePointers(), n, buffer.getNumSamples(), ChainSettings::neutral());
}

void AurvelProcessor::processWithValues (float* const* channels, int numChannels, int numSamples,
                                         const std::array<float, numParameters>& rawParameterValues,
                                         bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    // The hear mode still comes from this object, even though the parameter values come from the
    // caller.
    const auto settings =
        bypassed ? ChainSettings::neutral() : settingsFromRawValues (rawParameterValues, hearMode.load());
    chain.process (channels, numChannels, numSamples, settings);
}

bool AurvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // Mono to mono and stereo to stereo pass; mono to stereo is refused here.
    if (input != output)
        return false;
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
double AurvelProcessor::getTargetLufs() const
{
    // Applying a preset or program skips this parameter, so the target stays as the user set it.
    return targetLufsForChoice (rawValues[pTarget]->load());
}

ChainSettings AurvelProcessor::makeChainSettings() const noexcept
{
    std::array<float, numParameters> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = rawValues[i]->load();
    return settingsFromRawValues (values, hearMode.load());
}

//==============================================================================
void AurvelProcessor::toggleTabLock (int tab)
{
    // Locks are saved with the state but aren't parameters, so the host has to be told separately;
    // an out-of-range tab changes nothing and sends no notice.
    if (state.toggleTabLock (tab))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

const juce::String AurvelProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    // Out-of-range indices are clamped, so -1 gives the first preset's name.
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, index)].name;
}

void AurvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    state.save (destData);
}

void AurvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Rejected data leaves the parameters and the hear mode as they were.
    if (state.load (data, sizeInBytes))
        hearMode.exchange (Processed);
}

bool AurvelProcessor::saveUserPreset (const juce::String& typedName)
{
    // The qualification is needed: inside the class, the plain name would find this member instead
    // of the free function.
    return aurvel::saveUserPreset (*this, typedName);
}

void AurvelProcessor::loadUserPreset (const juce::String& name)
{
    aurvel::loadUserPreset (*this, name);
}

void AurvelProcessor::runTimerStep()
{
    // A request that meets a state load in progress stays pending until a later tick.
    state.applyPendingProgram();
    updateListen();
}

void AurvelProcessor::timerCallback()
{
    runTimerStep();
}

} // namespace aurvel
