// The host's saved state of an instance brings every setting back in a new instance.

#include "HostedAurvel.h"

#include <MessageLoop.h>
#include <gtest/gtest.h>

namespace aurvel
{
namespace
{

// A value away from the default for every parameter, and away from every program's row.
const std::pair<const char*, const char*> settings[] = {
    {"Push", "137"},         {"EQ Low", "2.3"},       {"EQ Low-Mid", "-1.7"},    {"EQ Mid", "0.4"},
    {"EQ Presence", "-4.1"}, {"EQ Air", "5.9"},       {"Punch", "-25"},          {"Glue", "Tight"},
    {"Width Low", "40"},     {"Width Low-Mid", "90"}, {"Width High-Mid", "135"}, {"Width High", "150"},
    {"Ceiling", "-2.4"},     {"Drive", "12"},         {"Limiter", "Peak"},       {"Mix", "73"},
    {"Target", "Rap -8"},
};

// One way of saving and restoring. The program chosen before the settings is also the one the
// restored instance must report at the end.
struct StateRow
{
    const char* what;
    int programBeforeSettings;
    int programSelectedBeforeRestore; // -1: none; Ardour re-selects the last program before restoring
};

// In the second row both instances choose program 1, so its values compete with the saved settings
// in the restored instance as well.
const StateRow stateRows[] = {
    {"settings over program 6", 6, -1},
    {"settings over program 1, host re-selects program 1 before restoring", 1, 1},
};

using messageloop::pumpMessages;

TEST (HostState, RoundTripRestoresEveryParameterAndTheProgram)
{
    for (const auto& row : stateRows)
    {
        SCOPED_TRACE (row.what);
        auto saved = hosted::createInstance();
        ASSERT_TRUE (saved);

        saved->setCurrentProgram (row.programBeforeSettings);
        // A host's program change reaches the plug-in's own message thread a little later, later still on a busy
        // machine.
        pumpMessages (800);

        // The settings go in only after the wait above; a program change that took effect later
        // would overwrite them.
        for (const auto& [name, text] : settings)
        {
            auto* p = hosted::findParameter (*saved, name);
            ASSERT_NE (p, nullptr) << name;
            hosted::setPlainValue (*p, text);
        }
        pumpMessages (100);
        // Confirms that the settings are in place before the state is taken, so that a mismatch
        // after restoring points at saving or restoring and not at setting the values.
        for (const auto& [name, text] : settings)
            EXPECT_EQ (hosted::findParameter (*saved, name)->getCurrentValueAsText(), juce::String (text))
                << "before saving: " << name;

        juce::MemoryBlock state;
        saved->getStateInformation (state);

        auto restored = hosted::createInstance();
        ASSERT_TRUE (restored);
        // Nothing is pumped between this program change and the restore, so the change may still
        // be on its way when the state arrives. The restored settings must win all the same.
        if (row.programSelectedBeforeRestore >= 0)
            restored->setCurrentProgram (row.programSelectedBeforeRestore);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        // Waits as long as after a program change, so that a late one would have shown its effect
        // by the time the values are read.
        pumpMessages (800);

        for (const auto& [name, text] : settings)
        {
            auto* before = hosted::findParameter (*saved, name);
            auto* after = hosted::findParameter (*restored, name);
            ASSERT_NE (after, nullptr) << name;
            EXPECT_EQ (after->getCurrentValueAsText(), juce::String (text)) << name;
            // The displayed text may be rounded, so the normalised values are compared too, to
            // within a millionth of their 0 to 1 range.
            EXPECT_NEAR (after->getValue(), before->getValue(), 1e-6f) << name;
        }
        // In the first row nothing selects a program in the new instance, so the 6 expected here
        // has to come from the state.
        EXPECT_EQ (restored->getCurrentProgram(), row.programBeforeSettings);

        juce::MemoryBlock resaved;
        restored->getStateInformation (resaved);
        // MemoryBlock equality compares size and bytes, so saving again after a restore must
        // reproduce the state exactly.
        EXPECT_TRUE (resaved == state) << "the restored instance saves a different state";
    }
}

// The reverse of the round trip: a state taken at the defaults must pull changed parameters back.
// A restore that skipped values equal to their default would pass the round trip and fail here.
TEST (HostState, ARestoredFreshStateKeepsTheDefaults)
{
    auto fresh = hosted::createInstance();
    ASSERT_TRUE (fresh);
    juce::MemoryBlock state;
    fresh->getStateInformation (state);

    auto changed = hosted::createInstance();
    ASSERT_TRUE (changed);
    for (const auto& [name, text] : settings)
        hosted::setPlainValue (*hosted::findParameter (*changed, name), text);
    pumpMessages (100);

    changed->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (800);

    for (auto* p : changed->getParameters())
    {
        // Bypass is not among the settings, so this test never moved it.
        if (p == changed->getBypassParameter())
            continue;
        EXPECT_EQ (p->getCurrentValueAsText(), p->getText (p->getDefaultValue(), 1024)) << p->getName (1024);
    }
}

} // namespace
} // namespace aurvel
