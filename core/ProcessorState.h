#pragma once

// What an instance remembers besides the live parameter values: the current preset and the snapshot
// it is compared against, the host program, the tab locks, and the saved state that carries them.
// A state load may come on a host thread while the message thread loads presets and programs, so
// everything here is atomic or guarded.

#include "FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace aurvel
{

class ProcessorState
{
public:
    // `stateLoaded` runs inside every successful load, right after the parameter tree takes the state.
    ProcessorState (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                    std::function<void()> stateLoaded);

    // Presets (message thread).
    void applyPreset (const Preset& preset);
    Preset makePresetFromCurrent() const;
    void takeParameterSnapshot();
    bool isModifiedSincePreset() const;
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    // Host programs: asked for on any thread, applied on the message thread.
    void applyProgram (int index);
    int getCurrentProgram() const noexcept { return currentProgram.load(); }
    void setCurrentProgram (int index);
    // The timer's part: a program asked for off the message thread.
    void applyPendingProgram();
    int getPendingProgram() const noexcept { return pendingProgram.load(); }
    // Whether a load has set the program that a host's following re-selection must not re-apply.
    bool isProgramRestored() const noexcept { return programRestored.load(); }

    // Tab locks (message thread); false when the tab does not exist.
    int getTabLocks() const noexcept { return tabLocks.load(); }
    bool toggleTabLock (int tab);

    // Saved state (any thread); load returns false for a block it refused, which changes nothing.
    void save (juce::MemoryBlock& destData) const;
    bool load (const void* data, int sizeInBytes);
    // What a host that keeps the parameter values itself (as LV2 ports) restores beside them; each
    // part that is absent stays as it is. The preset snapshot is left to the caller, which knows
    // when the host's values have arrived.
    void restoreIdentity (const std::optional<juce::String>& presetName, std::optional<int> program,
                          std::optional<int> locks);
    // A whole state given as its parts, as a host that keeps them apart saves them; loaded as load()
    // loads a saved block, with the same checks.
    bool loadParts (const juce::String& presetName, int program, int locks,
                    const std::array<float, numParameters>& values);

private:
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> stateLoaded;
    std::array<std::atomic<float>*, numParameters> rawValues{};

    // A state load on a host thread writes the preset name and snapshot that the message thread reads.
    mutable std::mutex presetInfoMutex;
    // Keeps a host thread's state load and the message thread's preset and program writes apart.
    std::recursive_mutex stateLoadMutex;
    juce::String currentPresetName;
    std::vector<float> parameterSnapshot;
    std::atomic<int> tabLocks{0};
    std::atomic<int> currentProgram{0};
    std::atomic<int> pendingProgram{-1};
    std::atomic<bool> programRestored{false};

    JUCE_DECLARE_NON_COPYABLE (ProcessorState)
};

} // namespace aurvel
