#pragma once

// The one object a host creates per plug-in instance: parameters, the live chain,
// presets and programs, saved state and tab locks, and LISTEN's controller.

#include "EditorModel.h"
#include "FactoryPreset.h"
#include "MessageThreadHold.h"
#include "Parameters.h"

#include <ListenController.h>
#include <SignalChain.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace aurvel
{

class AurvelProcessor : public juce::AudioProcessor, public EditorModel, private juce::Timer
{
public:
    AurvelProcessor();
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
    // The window comes with the plug-in builds, which add it; the processor alone runs without one.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool supportsDoublePrecisionProcessing() const override { return false; }

    //==============================================================================
    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    double getTargetLufs() const override;
    ChainSettings makeChainSettings() const noexcept override;

    // What the chain is heard as: processed, before, or the same loudness (any thread).
    int getHearMode() const noexcept override { return hearMode.load(); }
    void setHearMode (int mode) noexcept override { hearMode.store (mode); }

    // Presets and programs (message thread).
    void applyPreset (const FactoryPreset& preset);
    void applyProgram (int index) override;
    FactoryPreset makePresetFromCurrent() const;
    void takeParameterSnapshot();
    bool isModifiedSincePreset() const override;
    bool saveUserPreset (const juce::String& typedName) override;
    void loadUserPreset (const juce::String& name) override;

    // Tab locks (message thread).
    void toggleTabLock (int tab) override;

    // The preset name, program and locks are also written by a state load on a host
    // thread, so they are read and written through these.
    juce::String getCurrentPresetName() const override;
    void setCurrentPresetName (const juce::String& name);
    int getTabLocks() const noexcept override { return tabLocks.load(); }

    // LISTEN (message thread).
    void requestListen() override;
    void updateListen();
    void selectPick (int index) override;
    ListenController& getListen() noexcept { return listen; }
    const ListenController& getListen() const noexcept override { return listen; }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }
    SignalChain& getChain() noexcept override { return chain; }
    const SignalChain& getChain() const noexcept { return chain; }

private:
    friend struct ProcessorAccess; // tests and the command-line host look inside

    void timerCallback() override;
    void applyPendingProgram();

    // Declared before the parameter tree so that it lets the message thread go only after the
    // tree's timer has gone too.
    MessageThreadHold messageThreadHold;

    // A state load on a host thread writes the preset name and snapshot that the message thread reads.
    mutable std::mutex presetInfoMutex;
    // Keeps a host thread's state load and the message thread's preset and program writes apart.
    std::recursive_mutex stateLoadMutex;
    std::atomic<int> tabLocks{0};
    juce::String currentPresetName;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    SignalChain chain;
    // After the chain, which it watches.
    ListenController listen{chain};
    std::atomic<int> hearMode{Processed};
    std::atomic<int> currentProgram{0};
    std::atomic<int> pendingProgram{-1};
    std::atomic<bool> programRestored{false};
    std::vector<float> parameterSnapshot;

    std::array<std::atomic<float>*, numParameters> rawValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurvelProcessor)
};

} // namespace aurvel
