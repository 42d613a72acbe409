/*
 * Turns raw parameter values into chain settings through the table's member pointers, so defaults,
 * live values and the neutral settings share one conversion.
 */
#include "ParameterTable.h"

#include <cmath>

namespace aurvel
{

void applyRawValue (ChainSettings& settings, const ParameterDefinition& definition, float raw) noexcept
{
    // The row's field type picks the conversion: a raw width of 150 with scale 100 becomes 1.5.
    // The target row feeds nothing and leaves the settings untouched.
    const auto& field = definition.feeds;
    if (field.number != nullptr)
        settings.*field.number = raw / definition.unitScale;
    else if (field.choice != nullptr)
        settings.*field.choice = (std::int32_t) std::nearbyint (raw);
    else if (field.isFirstChoice != nullptr)
        settings.*field.isFirstChoice = (std::int32_t) std::nearbyint (raw) == 0;
}

ChainSettings settingsFromRawValues (const std::array<float, numParameters>& raw, std::int32_t hearMode) noexcept
{
    ChainSettings settings;
    for (size_t i = 0; i < parameterDefinitions.size(); ++i)
        applyRawValue (settings, parameterDefinitions[i], raw[i]);
    // No table row feeds the hear mode, so it is set apart.
    settings.hearMode = hearMode;
    return settings;
}

ChainSettings::ChainSettings() noexcept
{
    for (const auto& definition : parameterDefinitions)
        applyRawValue (*this, definition, definition.defaultValue);
}

ChainSettings ChainSettings::neutral() noexcept
{
    ChainSettings settings;
    // Only push leaves its default, going from 1 to 0; glue, for one, stays at choice 2.
    applyRawValue (settings, parameterDefinitions[pPush], parameterDefinitions[pPush].minimum);
    return settings;
}

} // namespace aurvel
