/*
 * Puts one long-lived processor back to a fresh state for each fuzz input and checks what the
 * input left in it. A fuzz target sets up the framework once, then for each input takes the
 * processor, loads the bytes and runs the sanity check before the round trip. The round trip loads
 * into a second long-lived processor, so the two can be compared. A failed check prints one line
 * and aborts.
 */
#include "FuzzChecks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace aurvel::fuzzing
{
namespace
{
[[noreturn]] void fail (const char* what, const char* parameter, float value)
{
    std::fprintf (stderr, "fuzz check failed: %s: %s = %g\n", what, parameter, (double) value);
    std::abort();
}

std::array<float, numParameters> rawValues (AurvelProcessor& processor)
{
    std::array<float, numParameters> values{};
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = processor.getParameterTree().getRawParameterValue (parameterIds[(size_t) i])->load();
    return values;
}
} // namespace

AurvelProcessor& freshProcessor()
{
    // Never destroyed, like the framework itself (see initialiseFramework).
    static auto& processor = *new AurvelProcessor();
    // Captured once, on the first call, from an instance that has never loaded anything, so no
    // input can have influenced it.
    static const juce::MemoryBlock freshState = []
    {
        AurvelProcessor fresh;
        juce::MemoryBlock block;
        fresh.getStateInformation (block);
        return block;
    }();
    processor.setStateInformation (freshState.getData(), (int) freshState.getSize());
    return processor;
}

void initialiseFramework()
{
    // Never shut down: the framework's own statics die before any of ours at exit, so a scoped
    // initialiser would tear down what is already gone.
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void requireParametersSane (AurvelProcessor& processor, const char* after)
{
    const auto values = rawValues (processor);
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& definition = parameterTable()[(size_t) i];
        const float value = values[(size_t) i];
        // The finite test is needed because every comparison with NaN is false, so NaN would pass
        // both range checks.
        if (!std::isfinite (value) || value < definition.minimum || value > definition.maximum)
            fail (after, definition.id, value);

        // Uses the same index as parameterTable(), so the processor has to register its parameters
        // in table order.
        const float normalised = processor.getParameters()[i]->getValue();
        if (!std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail (after, definition.id, normalised);
    }

    const int locks = processor.getTabLocks();
    const int program = processor.getCurrentProgram();
    // Both numbers share one printed value if this fails: locks 32 with program 4 prints as 3204.
    if (locks < 0 || locks > 31 || program < 0 || program > 9)
        fail (after, "locks or program", (float) (locks * 100 + program));
}

void requireStateRoundTrip (AurvelProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto before = rawValues (processor);

    // A saved state names every parameter, the preset and the locks, so nothing of an earlier load survives.
    static auto& again = *new AurvelProcessor();
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    requireParametersSane (again, "loading a saved state again");
    const auto after = rawValues (again);
    // Compared exactly, so a saved form that rounded a value even slightly would fail.
    for (int i = 0; i < numParameters; ++i)
        if (after[(size_t) i] != before[(size_t) i])
            fail ("a saved state loads back different", parameterIds[(size_t) i], after[(size_t) i]);
    // The preset name and the locks are not parameters, so the loop above does not cover them.
    if (again.getCurrentPresetName() != processor.getCurrentPresetName() ||
        again.getTabLocks() != processor.getTabLocks())
        fail ("a saved state loads back a different name or locks", "", 0.0f);
}

} // namespace aurvel::fuzzing
