#pragma once

// The one object a host creates per plug-in instance: it adapts the chain to the framework and
// coordinates what it owns, the parameters, the state (presets, programs, locks) and LISTEN.

#include "EditorModel.h"
#include "FactoryPreset.h"
#include "MessageThreadHold.h"
#include "Parameters.h"
#include "ProcessorState.h"

#include <ListenController.h>
#include <SignalChain.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace aurvel
{

class AurvelProcessor : public juce::AudioProcessor, public EditorModel, private juce::Timer
{
public:
    // Makes the window; the plug-in builds pass one, while the command line and most tests run without.
    using EditorFactory = juce::AudioProcessorEditor* (*) (EditorModel&);

    explicit AurvelProcessor (EditorFactory editorFactory = nullptr);
    ~AurvelProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Aurvel"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return makeEditor != nullptr ? makeEditor (*this) : nullptr; }
    bool hasEditor() const override { return makeEditor != nullptr; }
    int getNumPrograms() override { return (int) getFactoryPresets().size(); }
    int getCurrentProgram() override { return state.getCurrentProgram(); }
    void setCurrentProgram (int index) override { state.setCurrentProgram (index); }
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool supportsDoublePrecisionProcessing() const override { return false; }

    // One block in place, with raw parameter values that a wrapper keeps itself instead of the
    // parameter tree's (audio thread); bypassed runs the chain at neutral settings, as a bypass does.
    void processWithValues (float* const* channels, int numChannels, int numSamples,
                            const std::array<float, numParameters>& rawParameterValues, bool bypassed) noexcept;

    //==============================================================================
    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    double getTargetLufs() const override;
    ChainSettings makeChainSettings() const noexcept override;

    // What the chain is heard as: processed, before, or the same loudness (any thread).
    int getHearMode() const noexcept override { return hearMode.load(); }
    void setHearMode (int mode) noexcept override { hearMode.store (mode); }

    // Presets, programs and locks (message thread), kept by the state.
    void applyPreset (const Preset& preset) { state.applyPreset (preset); }
    void applyProgram (int index) override { state.applyProgram (index); }
    Preset makePresetFromCurrent() const { return state.makePresetFromCurrent(); }
    void restoreIdentity (const std::optional<juce::String>& presetName, std::optional<int> program,
                          std::optional<int> locks)
    {
        state.restoreIdentity (presetName, program, locks);
    }
    bool loadStateParts (const juce::String& presetName, int program, int locks,
                         const std::array<float, numParameters>& values)
    {
        const bool loaded = state.loadParts (presetName, program, locks, values);
        if (loaded)
            hearMode.exchange (Processed);
        return loaded;
    }
    void takeParameterSnapshot() { state.takeParameterSnapshot(); }
    bool isModifiedSincePreset() const override { return state.isModifiedSincePreset(); }
    bool saveUserPreset (const juce::String& typedName) override;
    void loadUserPreset (const juce::String& name) override;
    void toggleTabLock (int tab) override;
    juce::String getCurrentPresetName() const override { return state.getCurrentPresetName(); }
    void setCurrentPresetName (const juce::String& name) { state.setCurrentPresetName (name); }
    int getTabLocks() const noexcept override { return state.getTabLocks(); }
    const ProcessorState& getState() const noexcept { return state; }

    // LISTEN (message thread).
    void requestListen() override;
    void updateListen();
    void selectPick (int index) override;
    ListenController& getListen() noexcept { return listen; }
    const ListenController& getListen() const noexcept override { return listen; }

    // What the chain is prepared for at the next prepareToPlay: live (meters, loudness, LISTEN's capture), or
    // a render that needs none of them and plays the same bits.
    void setChainUse (SignalChain::Use use) noexcept { chainUse = use; }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }
    SignalChain& getChain() noexcept { return chain; }
    const SignalChain& getChain() const noexcept { return chain; }
    MeterReadings& getMeterReadings() noexcept override { return chain.meters; }
    double getLatencyMilliseconds() const noexcept override
    {
        return chain.getLatencySamples() * 1000.0 / chain.getSampleRate();
    }

    // The 50 ms timer's work, which the tests also run by hand on their (message) thread.
    void runTimerStep();

private:
    void timerCallback() override;

    const EditorFactory makeEditor;
    // Declared before the parameter tree so that it lets the message thread go only after the
    // tree's timer has gone too.
    MessageThreadHold messageThreadHold;
    juce::AudioProcessorValueTreeState parameters;
    SignalChain chain;
    // After the chain, which it watches.
    ListenController listen{chain};
    // After the parameter tree and LISTEN, which it serves.
    ProcessorState state{*this, parameters, [this] { listen.noteStateLoad(); }};
    std::atomic<int> hearMode{Processed};
    SignalChain::Use chainUse = SignalChain::Use::live;

    std::array<std::atomic<float>*, numParameters> rawValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurvelProcessor)
};

} // namespace aurvel
