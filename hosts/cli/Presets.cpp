/*
 * Joins the factory presets and the user's into one list and resolves typed names against it,
 * reading the user's names again on each call.
 */
#include "Presets.h"

#include "CliError.h"
#include "FileNames.h"

#include <UserPresets.h>

namespace aurvel::cli
{

std::vector<PresetEntry> listPresets()
{
    std::vector<PresetEntry> entries;
    int program = 0;
    // The program number is simply the position in the factory table, counted from 0, so
    // reordering that table renumbers the programs.
    for (const auto& preset : getFactoryPresets())
        entries.push_back ({preset.name, preset.description, program++, true});
    for (const auto& name : listUserPresets())
        entries.push_back ({name, {}, -1, false});
    return entries;
}

PresetEntry findPreset (const juce::String& name)
{
    juce::StringArray known;
    for (const auto& entry : listPresets())
    {
        // Built-in entries are met first, so a user preset that shares a built-in's name is
        // reached only through findUserPreset.
        if (entry.name.equalsIgnoreCase (name.trim()))
            return entry;
        known.add (entry.name);
    }
    throw usageError ("unknown preset \"" + name.toStdString() +
                      "\"; presets: " + known.joinIntoString (", ").toStdString());
}

juce::String findUserPreset (const juce::String& name)
{
    const auto names = listUserPresets();
    for (const auto& stored : names)
        if (stored.equalsIgnoreCase (name.trim()))
            return stored;
    throw usageError ("no user preset \"" + name.toStdString() + "\" in " + quotedPath (getUserPresetFolder()) +
                      (names.isEmpty() ? std::string() : "; saved: " + names.joinIntoString (", ").toStdString()));
}

} // namespace aurvel::cli
