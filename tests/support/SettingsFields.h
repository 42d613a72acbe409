#pragma once

// Every field of a ChainSettings record, named after the parameter that feeds it (hearMode, which no
// parameter feeds, by its own name), so tests compare two records field by field and say which
// field differs. The list follows the parameter table.

#include <ChainTypes.h>
#include <ParameterTable.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace aurvel::testing
{

struct NamedSettingsField
{
    const char* name;
    SettingsField field;

    double read (const ChainSettings& settings) const
    {
        if (field.number != nullptr)
            return (double) (settings.*field.number);
        if (field.choice != nullptr)
            return (double) (settings.*field.choice);
        return settings.*field.isFirstChoice ? 1.0 : 0.0;
    }
};

constexpr bool feedsAField (const ParameterDefinition& definition) noexcept
{
    const auto& f = definition.feeds;
    return f.number != nullptr || f.choice != nullptr || f.isFirstChoice != nullptr;
}

constexpr std::size_t numFedFields() noexcept
{
    std::size_t count = 0;
    for (const auto& definition : parameterDefinitions)
        count += feedsAField (definition) ? 1 : 0;
    return count;
}

inline constexpr std::array<NamedSettingsField, numFedFields() + 1> settingsFields = []
{
    std::array<NamedSettingsField, numFedFields() + 1> fields{};
    std::size_t next = 0;
    for (const auto& definition : parameterDefinitions)
        if (feedsAField (definition))
            fields[next++] = {definition.id, definition.feeds};
    fields[next] = {"hearMode", &ChainSettings::hearMode};
    return fields;
}();

// Equal to the bit, field by field.
inline ::testing::AssertionResult sameSettings (const ChainSettings& actual, const ChainSettings& expected)
{
    for (const auto& field : settingsFields)
        if (field.read (actual) != field.read (expected))
            return ::testing::AssertionFailure()
                   << field.name << " is " << field.read (actual) << ", expected " << field.read (expected);
    // The leading colons are needed because inside this namespace a bare testing would name
    // aurvel::testing, not GoogleTest's.
    return ::testing::AssertionSuccess();
}

} // namespace aurvel::testing
