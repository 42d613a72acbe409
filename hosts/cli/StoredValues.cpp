/*
 * Loads a user preset into an XML tree and checks the parameter values in such a tree against the
 * parameter table. A value that cannot be taken as it stands becomes a note holding what was
 * asked, what is applied and a sentence saying why. The tree itself is only read, so the notes
 * describe a correction without making it. An unreadable preset file throws CliError, while a bad
 * value inside one yields a note and the walk goes on.
 */
#include "StoredValues.h"

#include "CliError.h"
#include "FileNames.h"
#include "FileReading.h"
#include "Report.h"

#include <NumberFormat.h>
#include <StoredNumbers.h>
#include <UntrustedXml.h>

#include <cmath>

namespace aurvel::cli
{
namespace
{
// The whole text is one finite or infinite decimal number, with a point or, from an earlier build
// under a comma locale, a comma that can only be one.
bool readsAsNumber (const juce::String& text, double& value)
{
    // On failure value is set to 0.0, so it means something only when the result is true.
    const auto number = readDecimal (withDecimalPoint (text).trim().toStdString());
    value = number.value_or (0.0);
    return number.has_value();
}
} // namespace

std::vector<AppliedAssignment> checkStoredValues (const juce::XmlElement& root, const juce::String& source)
{
    std::vector<AppliedAssignment> notes;
    for (auto* child : root.getChildIterator())
    {
        // Unknown ids, other tags and a PARAM without a value are passed over without a note.
        const int index = findParameterIndex (child->getStringAttribute ("id"));
        if (!child->getTagName().equalsIgnoreCase ("PARAM") || index < 0 || !child->hasAttribute ("value"))
            continue;

        const auto& definition = parameterTable()[(size_t) index];
        const auto text = child->getStringAttribute ("value");
        AppliedAssignment note;
        note.requested.index = index;
        note.requested.typed = text.toStdString();

        double value = 0.0;
        if (!readsAsNumber (text, value))
        {
            // Both loaders read such text by its leading digits, if any, then keep the result inside the range.
            note.requested.value = std::nan ("");
            // With a range of 0 to 10, text whose leading digits read as 12 is applied as 10.
            note.applied =
                (float) juce::jlimit ((double) definition.minimum, (double) definition.maximum, readStoredValue (text));
            note.adjustment = juce::String (definition.id) + " \"" + text + "\" in " + source +
                              " is not a number; read as " + formatNumber (note.applied);
        }
        else if (!std::isfinite (value))
        {
            // Infinity has to be caught before the range test, which would clamp it to the nearer
            // limit instead of choosing the default.
            note.requested.value = value;
            note.applied = definition.defaultValue;
            note.adjustment = juce::String (definition.id) + " " + text + " in " + source +
                              " is not finite; the default " + formatNumber (note.applied) + " is used";
        }
        else if (value < definition.minimum || value > definition.maximum)
        {
            note.requested.value = value;
            note.applied = (float) juce::jlimit ((double) definition.minimum, (double) definition.maximum, value);
            note.adjustment = juce::String (definition.id) + " " + formatNumber (value, 6) + " in " + source +
                              " was clamped to " + formatNumber (note.applied) + " (range " +
                              formatNumber (definition.minimum) + " to " + formatNumber (definition.maximum) + ")";
        }
        else
        {
            // A value inside the range, limits included, leaves no note, so an empty result means
            // nothing was changed.
            continue;
        }
        notes.push_back (note);
    }
    return notes;
}

std::unique_ptr<juce::XmlElement> readUserPresetFile (const juce::File& file)
{
    const std::string quoted = quotedPath (file);
    const auto content = readSmallRegularFile (file, maxUntrustedXmlBytes, "an Aurvel preset");
    // Tested before parsing so that an empty file gets its own message.
    if (content.getSize() == 0)
        throw CliError (quoted + " is empty, not an Aurvel preset");

    auto xml = readXmlFromFileContents (content.getData(), content.getSize());
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("AURVEL"))
        throw CliError (quoted + " is cut short or not an Aurvel preset");
    return xml;
}

} // namespace aurvel::cli
