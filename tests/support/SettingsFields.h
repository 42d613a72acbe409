/*
 * Compares two settings records through a table that pairs each field's name with a function
 * reading it as a double. The comparison walks the table in order and its result names the first
 * field that differs, with both values.
 */
#pragma once

// Every field of a ChainSettings record by name, so tests compare two records field by field and
// say which field differs.

#include <ChainTypes.h>

#include <gtest/gtest.h>

namespace aurvel::testing
{

struct NamedSettingsField
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    double (*read) (const ChainSettings&);
};

// Only fields listed here are compared, so a field added to the record needs an entry too.
// Switches and modes become numbers to share one reader type; truePeak reads as 1 or 0.
inline const NamedSettingsField settingsFields[] = {
    {"push", [] (const ChainSettings& s) { return (double) s.push; }},
    {"eqLow", [] (const ChainSettings& s) { return (double) s.eqLow; }},
    {"eqLowMid", [] (const ChainSettings& s) { return (double) s.eqLowMid; }},
    {"eqMid", [] (const ChainSettings& s) { return (double) s.eqMid; }},
    {"eqPresence", [] (const ChainSettings& s) { return (double) s.eqPresence; }},
    {"eqAir", [] (const ChainSettings& s) { return (double) s.eqAir; }},
    {"punch", [] (const ChainSettings& s) { return (double) s.punch; }},
    {"glueMode", [] (const ChainSettings& s) { return (double) s.glueMode; }},
    {"widthLow", [] (const ChainSettings& s) { return (double) s.widthLow; }},
    {"widthLowMid", [] (const ChainSettings& s) { return (double) s.widthLowMid; }},
    {"widthHighMid", [] (const ChainSettings& s) { return (double) s.widthHighMid; }},
    {"widthHigh", [] (const ChainSettings& s) { return (double) s.widthHigh; }},
    {"ceilingDb", [] (const ChainSettings& s) { return (double) s.ceilingDb; }},
    {"drive", [] (const ChainSettings& s) { return (double) s.drive; }},
    {"truePeak", [] (const ChainSettings& s) { return s.truePeak ? 1.0 : 0.0; }},
    {"mix", [] (const ChainSettings& s) { return (double) s.mix; }},
    {"hearMode", [] (const ChainSettings& s) { return (double) s.hearMode; }},
};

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
