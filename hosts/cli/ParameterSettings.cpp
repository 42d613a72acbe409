/*
 * Turns ID=VALUE texts into raw parameter values and sets them on a processor. parseAssignment
 * needs no processor: it finds the parameter, reads the value as a choice or a number, and throws
 * a usage error for what it cannot read. applyAssignments then sets the values in the order given
 * and reads each one back to report where the parameter kept something else. An index means the
 * same parameter in parameterIds and parameterTable, so the two must stay in the same order.
 */
#include "ParameterSettings.h"

#include "CliError.h"
#include "CommandLine.h"
#include "Report.h"

#include <NumberFormat.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace aurvel::cli
{
namespace
{
juce::String knownIdentifiers()
{
    juce::StringArray ids;
    for (auto* id : parameterIds)
        ids.add (id);
    return ids.joinIntoString (", ");
}

juce::String choiceList (const ParameterDefinition& definition)
{
    juce::StringArray texts;
    for (auto* c : definition.choices)
        texts.add (c);
    return texts.joinIntoString (", ");
}

std::optional<double> wholeNumber (const juce::String& text)
{
    return readDecimal (text.trim().toStdString());
}

// The number a choice's text ends with: -11 for "Loud -11"; none for "Tight".
std::optional<double> trailingNumber (const juce::String& text)
{
    // A text of one word names no number, even if that word is one.
    if (!text.containsChar (' '))
        return std::nullopt;
    return wholeNumber (text.fromLastOccurrenceOf (" ", false, false));
}

// By the whole text, its first word, or the number it names: "Loud -11", "Loud" and "-11" are one choice.
std::optional<int> findChoice (const ParameterDefinition& definition, const juce::String& typed)
{
    // Stays empty for a typed word, so the comparison by number applies only when both sides have
    // one.
    const auto typedNumber = wholeNumber (typed);
    int index = 0;
    for (auto* choice : definition.choices)
    {
        const juce::String text (choice);
        const auto named = trailingNumber (text);
        // The first match wins, so two choices that share a first word or a number can only be
        // told apart by their full text.
        if (typed.equalsIgnoreCase (text) || typed.equalsIgnoreCase (text.upToFirstOccurrenceOf (" ", false, false)) ||
            (named && typedNumber && *named == *typedNumber))
            return index;
        ++index;
    }
    return std::nullopt;
}

// The numbers a choice's texts end with, "-14, -11 or -8" for the target; empty when they name none.
juce::String namedNumbers (const ParameterDefinition& definition)
{
    juce::StringArray numbers;
    for (auto* choice : definition.choices)
        if (const auto number = trailingNumber (choice))
            numbers.add (formatNumber (*number));
    // With fewer than two numbers there is nothing to put "or" between: the result is empty or the
    // single number.
    if (numbers.size() < 2)
        return numbers.joinIntoString ("");
    // Taken out before joining, so that -14, -11 and -8 become "-14, -11" and then "or -8".
    const auto last = numbers[numbers.size() - 1];
    numbers.remove (numbers.size() - 1);
    return numbers.joinIntoString (", ") + " or " + last;
}

// A choice whose texts name numbers (the target's loudness) takes those or its whole indices; any
// other number was meant as one of them and matches none, so it is refused rather than clamped.
bool isChoiceIndex (const ParameterDefinition& definition, double value)
{
    // With three choices, 0, 1 and 2 pass, while 1.5, 3 and -9 do not.
    return value == std::floor (value) && value >= 0.0 && value < (double) definition.choices.size();
}

// The index must lie within parameterIds and its id must exist in the processor's tree; the
// assertion checks the latter in debug builds only.
juce::RangedAudioParameter& parameterAt (AurvelProcessor& processor, int index)
{
    auto* parameter = processor.getParameterTree().getParameter (parameterIds[(size_t) index]);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

ParameterAssignment parseAssignment (const std::string& text)
{
    // Splits at the first equals sign; any later one belongs to the value.
    const auto equals = text.find ('=');
    if (equals == std::string::npos)
        throw usageError ("--set takes ID=VALUE, not \"" + text + "\"");

    const juce::String id (text.substr (0, equals));
    const std::string valueText = text.substr (equals + 1);

    ParameterAssignment assignment;
    assignment.typed = text;
    assignment.index = findParameterIndex (id.trim());
    if (assignment.index < 0)
        throw usageError ("unknown parameter \"" + id.toStdString() + "\"; known: " + knownIdentifiers().toStdString());

    const auto& definition = parameterTable()[(size_t) assignment.index];
    if (definition.isChoice)
    {
        // Names and the numbers in them are tried before indices, so a number that a choice's text
        // ends with always means that choice. The raw value of a choice is its index.
        if (const auto choice = findChoice (definition, juce::String (valueText).trim()))
        {
            assignment.value = *choice;
            return assignment;
        }
        try
        {
            // Reached when no choice matched, for instance by a plain index. The number parser's
            // error is replaced below by one that lists the choices.
            assignment.value = parseNumber (valueText, std::string (definition.id));
        }
        catch (const CliError&)
        {
            throw usageError (std::string (definition.id) + " must be a number or one of " +
                              choiceList (definition).toStdString() + ", not \"" + valueText + "\"");
        }
        const auto numbers = namedNumbers (definition);
        // For choices "Clean -14", "Loud -11" and "Hot -8", a typed 1 is accepted as an index and
        // -9 is refused. Where the texts name no numbers, the value passes as it is and
        // applyAssignments deals with it.
        if (numbers.isNotEmpty() && !isChoiceIndex (definition, assignment.value))
            throw usageError (std::string (definition.id) + " must be " + numbers.toStdString() + " (" +
                              choiceList (definition).toStdString() + "), not " + valueText);
        return assignment;
    }

    // The range is not checked here; applyAssignments clamps the value and says so.
    assignment.value = parseNumber (valueText, std::string (definition.id));
    return assignment;
}

std::vector<AppliedAssignment> applyAssignments (AurvelProcessor& processor,
                                                 const std::vector<ParameterAssignment>& assignments)
{
    std::vector<AppliedAssignment> results;
    // A parameter given twice is set twice and the later value stays, but each assignment gets its
    // own result.
    for (const auto& assignment : assignments)
    {
        const auto& definition = parameterTable()[(size_t) assignment.index];
        auto& parameter = parameterAt (processor, assignment.index);

        // JUCE expects a change to the host to be wrapped in a gesture, and each begin needs its
        // end.
        parameter.beginChangeGesture();
        // The host side works in 0 to 1, so the raw value is converted; the conversion also brings
        // it into the range and onto a step.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) assignment.value));
        parameter.endChangeGesture();

        AppliedAssignment result;
        result.requested = assignment;
        // Read back after setting, so it shows what the parameter really holds.
        result.applied = processor.getParameterTree().getRawParameterValue (definition.id)->load();

        // The tolerance hides the small differences that float storage and the trip through 0 to 1
        // leave. Without it, a plain 0.1 could be reported as rounded.
        if (std::abs ((double) result.applied - assignment.value) > 1.0e-4)
        {
            // With a range of 0 to 10 in steps of 0.5, 12 is reported as clamped to 10 and 1.3 as
            // rounded to 1.5. An empty adjustment means the value was taken as typed.
            const bool outside = assignment.value < definition.minimum || assignment.value > definition.maximum;
            result.adjustment = juce::String (definition.id) + " " + formatNumber (assignment.value, 6) + " was " +
                                (outside ? "clamped to " : "rounded to ") + formatNumber (result.applied) +
                                (outside ? " (range " + formatNumber (definition.minimum) + " to " +
                                               formatNumber (definition.maximum) + ")"
                                         : " (step " + formatNumber (definition.step) + ")");
        }
        results.push_back (result);
    }
    return results;
}

std::array<float, numParameters> currentRawValues (AurvelProcessor& processor)
{
    std::array<float, numParameters> values{};
    // The values come in parameterIds order. Each is loaded on its own, so a change made meanwhile
    // by another thread may show in some and not in others.
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = processor.getParameterTree().getRawParameterValue (parameterIds[(size_t) i])->load();
    return values;
}

juce::String describeCurrentValue (AurvelProcessor& processor, int index)
{
    auto& parameter = parameterAt (processor, index);
    const juce::String label = parameter.getLabel();
    const juce::String text = parameter.getCurrentValueAsText();
    if (label.isEmpty())
        return text;
    // A percent sign follows the number directly, as in 50%; other units are set off by a space,
    // as in 3 dB.
    return label == "%" ? text + label : text + " " + label;
}

} // namespace aurvel::cli
