/*
 * Builds help text from the parameter, loudness target and tab tables, so a changed row shows up
 * without an edit here. Parameter ranges are first turned into text, neighbours with equal text
 * are merged into one item, and the items are then packed into lines. The target and tab lists
 * share one joining helper.
 */
#include "ParameterHelp.h"

#include "Report.h"

#include <ParameterTable.h>

namespace aurvel::cli
{
namespace
{
juce::String rangeText (const ParameterDefinition& definition)
{
    if (definition.isChoice)
    {
        juce::StringArray texts;
        for (auto* choice : definition.choices)
            texts.add (choice);
        return texts.joinIntoString ("|");
    }
    // A percentage goes without saying; a decibel range says so.
    const auto range = formatNumber (definition.minimum) + ".." + formatNumber (definition.maximum);
    return juce::String (definition.label) == "%" ? range : range + " (" + definition.label + ")";
}

// With ", " and " or ", three items read "a, b or c"; two use beforeLast alone, and a single item
// gets no separator.
juce::String joinAsList (const juce::StringArray& items, const juce::String& between, const juce::String& beforeLast)
{
    juce::String text;
    for (int i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text << (i + 1 == items.size() ? beforeLast : between);
        text << items[i];
    }
    return text;
}
} // namespace

juce::String describeParameterRanges (int width)
{
    juce::StringArray items;
    for (size_t i = 0; i < parameterTable().size();)
    {
        const auto range = rangeText (parameterTable()[i]);
        juce::StringArray ids;
        // Only neighbours merge, which keeps the table's order. The first pass compares a row with
        // itself, so i moves on and the outer loop ends.
        for (; i < parameterTable().size() && rangeText (parameterTable()[i]) == range; ++i)
            ids.add (parameterTable()[i].id);
        items.add (ids.joinIntoString (" ") + " " + range);
    }

    juce::String text, line;
    // Items are not split, so width must leave room for the longest one. At width 80, a line of 50
    // takes an item of 27 (50 + 2 + 27 + 1 = 80), but one of 28 wraps.
    for (const auto& item : items)
    {
        // A line that wraps ends in a comma, so the comma counts against the width too.
        if (line.isNotEmpty() && line.length() + 2 + item.length() + 1 > width)
        {
            text << line << ",\n";
            line.clear();
        }
        line = line.isEmpty() ? "  " + item : line + ", " + item;
    }
    return text + line + "\n";
}

juce::String listLoudnessTargets (const juce::String& between, const juce::String& beforeLast)
{
    juce::StringArray texts;
    for (const auto& target : loudnessTargets)
        texts.add (formatNumber (target.lufs));
    return joinAsList (texts, between, beforeLast);
}

juce::String listTabIds (const juce::String& between, const juce::String& beforeLast)
{
    juce::StringArray ids;
    for (const auto& definition : tabDefinitions)
        ids.add (definition.id);
    return joinAsList (ids, between, beforeLast);
}

} // namespace aurvel::cli
