#pragma once

// The one object a host creates per plug-in instance: parameters, the live chain,
// presets and programs, saved state and tab locks, and the LISTEN machinery.

#include "FactoryPreset.h"
#include "MessageThreadHold.h"
#include "Parameters.h"

#include <SignalChain.h>
#include <ThreadLauncher.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace aurvel
{

struct PickJob;

class AurvelProcessor : public juce::AudioProcessor, private juce::Timer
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
    double getTargetLufs() const;
    ChainSettings makeChainSettings() const noexcept;

    // Presets and programs (message thread).
    void applyPreset (const FactoryPreset& preset);
    void applyProgram (int index);
    FactoryPreset makePresetFromCurrent() const;
    void takeParameterSnapshot();
    bool isModifiedSincePreset() const;

    // Tab locks (message thread).
    void toggleTabLock (int tab);

    // The preset name, program and locks are also written by a state load on a host
    // thread, so they are read and written through these.
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);
    int getTabLocks() const noexcept { return tabLocks.load(); }

    // LISTEN (message thread).
    void requestListen();
    void updateListen();
    void selectPick (int index);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    SignalChain& getChain() noexcept { return chain; }
    const SignalChain& getChain() const noexcept { return chain; }

    //==============================================================================
    // Read by the editor on the message thread.
    juce::String statusText;
    std::atomic<int> picksFitted{0};
    std::vector<Pick> picks;
    int currentPick = -1;
    std::atomic<int> hearMode{Processed};

private:
    friend struct ProcessorAccess; // tests and the command-line host look inside

    void timerCallback() override;
    void applyPendingProgram();
    void buildPicks (PickJob* job);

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
    // A host may re-prepare on its own thread while the timer copies a finished capture out.
    std::mutex captureMutex;
    std::atomic<int> currentProgram{0};
    int listenLastProgress = -1;
    int listenStallTicks = 0;
    std::atomic<int> pendingProgram{-1};
    std::atomic<bool> programRestored{false};
    std::vector<float> parameterSnapshot;

public:
    std::thread builderThread;
    // Starts the LISTEN background and fitting threads; tests swap it to rehearse a refused thread.
    ThreadLauncher listenThreadLauncher = launchStdThread;
    std::atomic<bool> building{false};
    std::atomic<bool> resultsReady{false};
    std::atomic<bool> stopPickWorkers{false};
    std::atomic<int> stateLoadCount{0};

private:
    int resultsStateLoadCount = 0;
    int seenStateLoadCount = 0;
    std::vector<Pick> pickResults;

public:
    double heardLufs = -70.0;
    // The loudness of the capture that `picks` were built from, which their reports give: a refused
    // capture after the build changes `heardLufs` but not where the shown picks came from.
    double picksHeardLufs = -70.0;

private:
    std::array<std::atomic<float>*, numParameters> rawValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurvelProcessor)
};

} // namespace aurvel
