#pragma once

// The seventeen parameters, declared once in parameter-index order: what hosts see of each, the
// tab that keeps it, what the editor calls it and the ChainSettings field it feeds. The parameter
// tree, the settings mapping, the defaults, the tab locks and the picks all derive from this table.

#include "ChainTypes.h"
#include "LoudnessTargets.h"
#include "TabTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace aurvel
{

enum ParameterIndex
{
    pPush = 0,
    pLow,
    pLowMid,
    pMid,
    pPresence,
    pAir,
    pPunch,
    pGlue,
    pWidthLow,
    pWidthLowMid,
    pWidthHighMid,
    pWidthHigh,
    pCeiling,
    pDrive,
    pLimit,
    pMix,
    pTarget,
    numParameters
};

// A choice parameter's texts, in choice-index order.
struct ChoiceTexts
{
    const char* const* texts = nullptr;
    int count = 0;

    constexpr ChoiceTexts() = default;
    template <std::size_t n>
    constexpr ChoiceTexts (const std::array<const char*, n>& list) : texts (list.data()), count ((int) n)
    {
    }

    constexpr const char* const* begin() const noexcept { return texts; }
    constexpr const char* const* end() const noexcept { return texts + count; }
    constexpr int size() const noexcept { return count; }
};

// How a raw parameter value reaches the chain: a number divided by its unit scale, a choice index
// rounded to the nearest integer, or a flag that is set when that rounded choice is the first one.
struct SettingsField
{
    float ChainSettings::*number = nullptr;
    std::int32_t ChainSettings::*choice = nullptr;
    bool ChainSettings::*isFirstChoice = nullptr;

    constexpr SettingsField() = default;
    constexpr SettingsField (float ChainSettings::*field) : number (field) {}
    constexpr SettingsField (std::int32_t ChainSettings::*field) : choice (field) {}
    constexpr SettingsField (bool ChainSettings::*field) : isFirstChoice (field) {}
};

struct ParameterDefinition
{
    const char* id;
    const char* name;
    bool isChoice;
    float minimum, maximum, step, defaultValue; // raw values; a choice's are its indices
    const char* label;                          // float parameters
    ChoiceTexts choices;                        // choice parameters
    float unitScale;                            // raw value / unitScale = the ChainSettings value
    int tab;                                    // whose lock keeps it, or noTab
    const char* editorLabel;
    SettingsField feeds; // empty when the chain never reads it
    bool pickKeepsIt;    // a pick leaves the user's value in place
};

namespace parameterChoices
{
inline constexpr std::array<const char*, 4> glue{"Off", "Light", "Dynamic", "Tight"};
inline constexpr std::array<const char*, 2> limit{"True Peak", "Peak"};
inline constexpr std::array<const char*, loudnessTargets.size()> target = []
{
    std::array<const char*, loudnessTargets.size()> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = loudnessTargets[i].choiceText;
    return texts;
}();
} // namespace parameterChoices

// clang-format off
inline constexpr std::array<ParameterDefinition, numParameters> parameterDefinitions{{
    //  id          name              choice  min     max    step  default label  choices                    scale   tab       editor label       feeds                           pick keeps
    {"push",     "Push",           false,    0.0f, 200.0f, 1.0f, 100.0f, "%",  {},                        100.0f, noTab,    "PUSH",            &ChainSettings::push,           false},
    {"low",      "EQ Low",         false,   -6.0f,   6.0f, 0.1f,   0.0f, "dB", {},                          1.0f, tabEq,    "LOW",             &ChainSettings::eqLow,          false},
    {"lowmid",   "EQ Low-Mid",     false,   -6.0f,   6.0f, 0.1f,   0.0f, "dB", {},                          1.0f, tabEq,    "LOW-MID",         &ChainSettings::eqLowMid,       false},
    {"mid",      "EQ Mid",         false,   -6.0f,   6.0f, 0.1f,   0.0f, "dB", {},                          1.0f, tabEq,    "MID",             &ChainSettings::eqMid,          false},
    {"presence", "EQ Presence",    false,   -6.0f,   6.0f, 0.1f,   0.0f, "dB", {},                          1.0f, tabEq,    "PRESENCE",        &ChainSettings::eqPresence,     false},
    {"air",      "EQ Air",         false,   -6.0f,   6.0f, 0.1f,   0.0f, "dB", {},                          1.0f, tabEq,    "AIR",             &ChainSettings::eqAir,          false},
    {"punch",    "Punch",          false, -100.0f, 100.0f, 1.0f,   0.0f, "%",  {},                        100.0f, tabPunch, "PUNCH",           &ChainSettings::punch,          false},
    {"glue",     "Glue",           true,     0.0f,   3.0f, 1.0f,   2.0f, "",   parameterChoices::glue,      1.0f, tabGlue,  "GLUE",            &ChainSettings::glueMode,       false},
    {"wlow",     "Width Low",      false,    0.0f, 100.0f, 1.0f,   0.0f, "%",  {},                        100.0f, tabWidth, "LOW",             &ChainSettings::widthLow,       false},
    {"wlowmid",  "Width Low-Mid",  false,    0.0f, 150.0f, 1.0f, 100.0f, "%",  {},                        100.0f, tabWidth, "LOW-MID",         &ChainSettings::widthLowMid,    false},
    {"whimid",   "Width High-Mid", false,    0.0f, 150.0f, 1.0f, 100.0f, "%",  {},                        100.0f, tabWidth, "HIGH-MID",        &ChainSettings::widthHighMid,   false},
    {"whigh",    "Width High",     false,    0.0f, 150.0f, 1.0f, 100.0f, "%",  {},                        100.0f, tabWidth, "HIGH",            &ChainSettings::widthHigh,      false},
    {"ceiling",  "Ceiling",        false,   -3.0f,   0.0f, 0.1f,  -1.0f, "dB", {},                          1.0f, tabLimit, "CEILING",         &ChainSettings::ceilingDb,      true},
    {"drive",    "Drive",          false,    0.0f, 100.0f, 1.0f,   0.0f, "%",  {},                        100.0f, tabLimit, "DRIVE",           &ChainSettings::drive,          false},
    {"limit",    "Limiter",        true,     0.0f,   1.0f, 1.0f,   0.0f, "",   parameterChoices::limit,     1.0f, tabLimit, "LIMITER",         &ChainSettings::truePeak,       true},
    {"mix",      "Mix",            false,    0.0f, 100.0f, 1.0f, 100.0f, "%",  {},                        100.0f, tabLimit, "MIX",             &ChainSettings::mix,            true},
    {"target",   "Target",         true,     0.0f,   2.0f, 1.0f,   0.0f, "",   parameterChoices::target,    1.0f, noTab,    "LISTEN AIMS FOR", {},                             true},
}};
// clang-format on

constexpr const std::array<ParameterDefinition, numParameters>& parameterTable() noexcept
{
    return parameterDefinitions;
}

// The identifiers alone, in index order.
inline constexpr std::array<const char*, numParameters> parameterIds = []
{
    std::array<const char*, numParameters> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterDefinitions[i].id;
    return ids;
}();

// The tab whose lock keeps a parameter, or noTab for push, the target and an index out of range.
constexpr int tabOwningParameter (int index) noexcept
{
    return index >= 0 && index < numParameters ? parameterDefinitions[(std::size_t) index].tab : noTab;
}

// A parameter's range and default in the units of the ChainSettings field it feeds.
struct SettingRange
{
    float lowest, highest;
};

constexpr SettingRange settingRange (ParameterIndex index) noexcept
{
    const auto& d = parameterDefinitions[(std::size_t) index];
    return {d.minimum / d.unitScale, d.maximum / d.unitScale};
}

constexpr float settingDefault (const ParameterDefinition& definition) noexcept
{
    return definition.defaultValue / definition.unitScale;
}

// Writes one raw parameter value into the field it feeds, as the live parameters are read.
void applyRawValue (ChainSettings& settings, const ParameterDefinition& definition, float raw) noexcept;

// The settings a full set of raw values gives, heard through the given hear mode.
ChainSettings settingsFromRawValues (const std::array<float, numParameters>& raw, std::int32_t hearMode) noexcept;

} // namespace aurvel
