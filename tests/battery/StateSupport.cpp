/*
 * Brings a hosted plug-in to repeatable random settings and carries its state out and in as a
 * memory block. Changes are followed by a spell of pumping while audio is processed, so that a
 * save made next sees settled values.
 */
#include "StateSupport.h"

#include "BatteryHost.h"

#include <random>

namespace aurvel::battery
{

void randomiseSettings (juce::AudioPluginInstance& instance, std::uint32_t seed)
{
    std::mt19937 random (seed);
    const int programs = instance.getNumPrograms();
    if (programs > 1)
    {
        // Steps on by 1 to programs - 1, so the current program is never picked again: with 5
        // programs, current 3 and a remainder of 3, (3 + 1 + 3) % 5 gives 2.
        const int next = (instance.getCurrentProgram() + 1 + (int) (random() % (unsigned) (programs - 1))) % programs;
        instance.setCurrentProgram (next);
        pumpWhileProcessingUntil (
            instance, [&] { return instance.getCurrentProgram() == next; }, 2000);
        // The plug-in applies a host's program on its own timer, after which its values settle.
        pumpWhileProcessingUntil (
            instance, [] { return false; }, 150);
    }

    // Drawn after the program has settled, or its values could overwrite these.
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    for (auto* parameter : productParameters (instance))
        parameter->setValueNotifyingHost (anyValue (random));
    pumpWhileProcessingUntil (
        instance, [] { return false; }, 100);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), (int) state.getSize());
    pumpWhileProcessingUntil (
        instance, [] { return false; }, 150);
}

} // namespace aurvel::battery
