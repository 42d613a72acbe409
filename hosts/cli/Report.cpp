/*
 * Turns levels and numbers into text and gathers labelled lines into a report whose values line up
 * in one column.
 */
#include "Report.h"

#include <LevelUnits.h>
#include <NumberFormat.h>

#include <cmath>
#include <iostream>

namespace aurvel::cli
{

double amplitudeToDb (double amplitude)
{
    // Written as a negated test so that NaN, like zero and negative input, gives the floor.
    if (!(amplitude > 0.0))
        return silenceDb;
    return std::max (silenceDb, gainToDecibels (amplitude));
}

juce::String formatNumber (double value, int maxDecimals)
{
    auto text = fixedDecimals (value, maxDecimals);
    // Without a point the zeros count: 250 would become 25.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.0004 is trimmed from "-0.000" to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String formatSigned (double value, int decimals)
{
    const auto text = fixedDecimals (value, decimals);
    return value >= 0.0 && !text.startsWithChar ('-') ? "+" + text : text;
}

Report::Report (juce::String reportTitle) : title (std::move (reportTitle)) {}

void Report::add (const juce::String& label, const juce::String& value)
{
    lines.emplace_back (label, value);
}

void Report::addNote (const juce::String& text)
{
    lines.emplace_back (juce::String(), text);
}

juce::String Report::toString() const
{
    // Notes have an empty label, so they never widen the column but still line up with the values.
    int width = 0;
    for (const auto& line : lines)
        width = std::max (width, line.first.length());

    juce::String text = title + "\n";
    for (const auto& line : lines)
        text << "  " << line.first.paddedRight (' ', width) << "  " << line.second << "\n";
    return text;
}

void Report::print() const
{
    std::cout << toString() << std::flush;
}

} // namespace aurvel::cli
