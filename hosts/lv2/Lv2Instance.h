#pragma once

// One LV2 plug-in instance: the processor, the ports the host connects, and the handoff of their
// values between the host's audio thread and the parameter tree on the message thread.
//
// Its LV2_Handle is a pointer to this class, which a UI reaches through instance access. The
// audio thread runs the chain on its own copy of the parameter values: a control port that the
// host changes takes effect in that run, and the message thread then writes it into the parameter
// tree (so the editor and the state see it); a change made in the tree (the editor, a program, a
// pick, a restored state) reaches the audio thread the other way. Neither side waits for the other.

#include "Lv2Ports.h"

#include <AurvelProcessor.h>
#include <MessageThreadHold.h>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace aurvel::lv2
{

class Lv2Instance : private juce::Timer
{
public:
    Lv2Instance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Instance() override;

    // The descriptor's calls.
    void connectPort (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t numSamples) noexcept;
    void deactivate() {}
    LV2_State_Status saveState (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restoreState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // What a UI uses. The port of a parameter id (as the parameter table spells it), or -1.
    static int portOfParameterId (const char* id) noexcept;
    AurvelProcessor& getProcessor() noexcept { return *processor; }
    // The value the audio thread last took from a parameter's port (or a restored state set), and
    // how many times that port has changed, so a UI can tell a host's change from its own echo.
    float getPortValue (int parameterIndex) const noexcept;
    std::uint32_t getPortChanges (int parameterIndex) const noexcept;
    // While an editor is open it takes the max-hold meters itself, and the meter ports read them
    // without taking them; without one, the audio thread takes them every run.
    void setEditorShowing (bool showing) noexcept { editorShowing.store (showing); }
    // True while the message thread brings the ports' values into the tree: a UI takes those
    // changes as the host's own, not as changes to hand back to the host.
    bool isTakingPortValues() const noexcept { return takingPortValues; }

    // The message thread's share of the handoff, which the tests also run by hand.
    void runMessageStep();

private:
    void timerCallback() override { runMessageStep(); }
    void takeTreeChanges() noexcept;
    void takePortChanges() noexcept;
    void process (std::uint32_t numSamples) noexcept;
    void writeOutputs() noexcept;
    void publishTreeValues();
    void publishRestoredValues();
    float legalValue (int parameterIndex, float value) const noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    struct SharedMessageThread;
    std::shared_ptr<SharedMessageThread> messageThread;
    std::unique_ptr<AurvelProcessor> processor;
    // Engaged while the instance goes, so that none of its own timer's calls is still under way.
    std::optional<MessageThreadHold> teardownHold;

    const double sampleRate;
    int maxBlockLength = 4096;
    LV2_URID_Map* uridMap = nullptr;
    struct Urids
    {
        LV2_URID atomString = 0, atomInt = 0, presetName = 0, program = 0, tabLocks = 0, parameters = 0, portValues = 0,
                 legacyState = 0, legacyProgram = 0;
    } urids;

    std::array<void*, numPorts> ports{};
    // The parameter ports again, for a state save, which may come while the audio thread runs.
    std::array<std::atomic<const float*>, numParameters> parameterPorts{};
    std::array<juce::NormalisableRange<float>, numParameters> ranges;
    std::array<juce::RangedAudioParameter*, numParameters> treeParameters{};

    // The audio thread's own: the values it runs with and what it last saw on each port.
    std::array<float, numParameters> values{};
    std::array<float, numParameters> lastPortValues{};
    // The setting each of those values stands for: a host that hands a port back a little off
    // (a saved state's value written with fewer digits) has changed nothing.
    std::array<float, numParameters> lastPortSettings{};
    std::array<std::uint32_t, numParameters> seenTreeChanges{};

    // Audio thread to message thread: each port's latest value and the count of its changes.
    std::array<std::atomic<float>, numParameters> portValues;
    std::array<std::atomic<std::uint32_t>, numParameters> portChanges;
    // For the state: the setting that each port last stood for, and the latest value of each
    // parameter, taken from a port or from the tree, whichever changed last.
    std::array<std::atomic<float>, numParameters> portsAsSeen;
    std::array<std::atomic<float>, numParameters> latestValues;
    // A restored state's port settings, which the next run takes as what the ports stood for.
    std::array<std::atomic<float>, numParameters> restoredPortSettings;
    std::atomic<std::uint32_t> portRestores{0};
    std::uint32_t seenPortRestores = 0;
    std::atomic<std::uint32_t> runs{0};
    // Message thread to audio thread: a tree value and the count of its changes.
    std::array<std::atomic<float>, numParameters> treeValues;
    std::array<std::atomic<std::uint32_t>, numParameters> treeChanges;

    // The message thread's own: what it last applied or saw.
    std::array<std::uint32_t, numParameters> appliedPortChanges{};
    std::array<float, numParameters> lastTreeValues{};
    // After a restored state, the preset snapshot waits for the port values the host sets with it.
    std::atomic<bool> snapshotPending{false};
    std::atomic<std::uint32_t> runsAtRestore{0};

    std::atomic<bool> editorShowing{false};
    // The message thread's own.
    bool takingPortValues = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2Instance)
};

} // namespace aurvel::lv2
