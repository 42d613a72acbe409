/*
 * Fills every value from the parameter table, then overwrites push, so a caller only changes the
 * values that should differ.
 */
#include "Preset.h"

namespace aurvel
{

Preset Preset::withDefaults (const juce::String& name, const juce::String& description, float push)
{
    Preset preset;
    preset.name = name;
    preset.description = description;
    const auto& table = parameterTable();
    for (size_t i = 0; i < table.size(); ++i)
        preset.values[i] = table[i].defaultValue;
    preset.values[pPush] = push;
    return preset;
}

} // namespace aurvel
