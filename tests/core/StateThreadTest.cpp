// State loads on a host thread while the message thread runs the processor's timer and reads what
// the editor shows. Built and run under ThreadSanitizer by scripts/checks/30-tsan-state.sh as well.

#include "CoreTestSupport.h"
#include "ProcessorAccess.h"

#include <MessageLoop.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

// A saved block together with what an instance must report once it has loaded it. The expected
// values are read from the instance that saved it, so they include any rounding done there.
struct SavedSetting
{
    juce::MemoryBlock block;
    std::array<float, numParameters> values;
    juce::String name;
    int program;
    int locks;
};

// A state saved by an instance that selected a program, moved every knob, then maybe renamed the preset.
SavedSetting makeSetting (int program, float push, const juce::String& renamedTo, int locks)
{
    AurvelProcessor source;
    // Selecting the program sets the name and values, so it has to come before the moves and the
    // renaming. The caller's own "push" then tells the settings apart.
    source.setCurrentProgram (program);
    setEveryParameterAwayFromDefaults (source);
    setRaw (source, pPush, push);
    // An empty name keeps the program's built-in one.
    if (renamedTo.isNotEmpty())
        source.setCurrentPresetName (renamedTo);
    // A new instance has no locks, so toggling once per set bit gives exactly the requested mask:
    // 5 locks tabs 0 and 2.
    for (int tab = 0; tab < numTabs; ++tab)
        if ((locks & (1 << tab)) != 0)
            source.toggleTabLock (tab);
    return {saveState (source), rawValues (source), source.getCurrentPresetName(), program, locks};
}

using messageloop::pumpMessages;

// During the race the current name may come from a load or from a selected program, so both
// sources are allowed. Anything else would be a mixed or damaged string.
bool isKnownName (const juce::String& name, const std::vector<SavedSetting>& settings)
{
    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return true;
    for (const auto& s : settings)
        if (s.name == name)
            return true;
    return false;
}

TEST (StateThreads, LoadsOnAHostThreadRaceNothingTheMessageThreadReads)
{
    // Names, programs, values and locks all differ. The second setting isn't renamed and so keeps
    // the built-in name of program 3.
    const std::vector<SavedSetting> settings{makeSetting (1, 61, "ALPHA", 3), makeSetting (3, 131, {}, 17),
                                             makeSetting (7, 171, "MY MIX", 31)};
    AurvelProcessor processor;
    std::atomic<bool> hostDone{false};

    std::thread host (
        [&]
        {
            for (int i = 0; i < 400; ++i)
            {
                const auto& s = settings[(size_t) i % settings.size()];
                processor.setStateInformation (s.block.getData(), (int) s.block.getSize());
                // Steps of 9 taken modulo 10 run through all ten programs: 0, 9, 8 and so on.
                if (i % 9 == 0)
                    processor.setCurrentProgram (i % 10);
                if (i % 7 == 0)
                    saveState (processor);
                // Eight pauses in 400 rounds give the message thread time to run between bursts of
                // loads.
                if (i % 50 == 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
            hostDone = true;
        });

    int ticks = 0;
    while (!hostDone)
    {
        // What the editor's timer reads, then the processor's own timer work.
        const auto name = processor.getCurrentPresetName();
        const int program = processor.getCurrentProgram();
        const int locks = processor.getTabLocks();
        // The answer is ignored because either one can be right in mid-load. Only the read itself
        // matters here.
        processor.isModifiedSincePreset();
        // Each read may fall between different loads, so name, program and locks are checked one
        // by one and not against each other.
        EXPECT_TRUE (isKnownName (name, settings)) << name;
        EXPECT_TRUE (program >= 0 && program <= 9) << program;
        EXPECT_TRUE (locks >= 0 && locks <= 31) << locks;

        ProcessorAccess::runTimerStep (processor);
        // Also applies programs from this side, alternating between 5 and 0 as the ticks reach 25,
        // 50, 75.
        if (++ticks % 25 == 0)
            processor.applyProgram (ticks % 10);
        pumpMessages (1);
    }
    host.join();

    // Once the host has stopped, one more load decides everything.
    const auto& last = settings[2];
    std::thread final ([&] { processor.setStateInformation (last.block.getData(), (int) last.block.getSize()); });
    final.join();
    // Gives leftover requests and queued messages time to arrive, so that a late one would spoil
    // the checks below.
    pumpMessages (120);

    EXPECT_TRUE (sameValues (rawValues (processor), last.values));
    EXPECT_EQ (processor.getCurrentPresetName(), last.name);
    EXPECT_EQ (processor.getCurrentProgram(), last.program);
    EXPECT_EQ (processor.getTabLocks(), last.locks);
    EXPECT_FALSE (processor.isModifiedSincePreset());
    EXPECT_TRUE (allParametersFiniteAndInRange (processor));
}

// Repeats the select-then-load order with the real timer running, where a tick may already have
// applied the program before the load arrives.
TEST (StateThreads, AReopenedSessionKeepsItsValuesWhenTheHostSelectsAProgramFirst)
{
    struct ReopenCase
    {
        const char* what;
        int savedProgram;
        juce::String renamedTo;
        int selectedFirst;
    };
    // Where both programs are the same, only values, name or locks can show that the load lost.
    // The last case would also show it in the program number.
    const ReopenCase cases[] = {
        {"the saved program re-selected first", 6, {}, 6},
        {"a user preset over its program, re-selected first", 7, "MY MIX", 7},
        {"a host that remembers another program", 7, "MY MIX", 0},
    };

    for (const auto& c : cases)
    {
        const auto saved = makeSetting (c.savedProgram, 143, c.renamedTo, 5);
        for (int round = 0; round < 20; ++round)
        {
            AurvelProcessor processor;
            std::atomic<bool> hostDone{false};
            std::thread host (
                [&]
                {
                    // Spread the calls over the timer's period so that ticks land before, between and after them.
                    std::this_thread::sleep_for (std::chrono::milliseconds (round * 3));
                    // The start shifts by 3 ms a round, from 0 to 57, and the gap before the load
                    // grows from 0 to 1.9 ms.
                    processor.setCurrentProgram (c.selectedFirst);
                    std::this_thread::sleep_for (std::chrono::microseconds (round * 100));
                    processor.setStateInformation (saved.block.getData(), (int) saved.block.getSize());
                    hostDone = true;
                });
            while (!hostDone)
                pumpMessages (1);
            host.join();
            // One more step after the join gives a pending request its chance even if no tick came
            // after the load.
            ProcessorAccess::runTimerStep (processor);
            pumpMessages (5);

            EXPECT_TRUE (sameValues (rawValues (processor), saved.values)) << c.what << ", round " << round;
            EXPECT_EQ (processor.getCurrentPresetName(), saved.name) << c.what << ", round " << round;
            EXPECT_EQ (processor.getCurrentProgram(), c.savedProgram) << c.what << ", round " << round;
            EXPECT_EQ (processor.getTabLocks(), 5) << c.what << ", round " << round;
            EXPECT_FALSE (processor.isModifiedSincePreset()) << c.what << ", round " << round;
        }
    }
}

} // namespace
} // namespace aurvel
