#include "Presets.h"

#include "CliError.h"

namespace aurvel::cli
{

std::vector<PresetEntry> listPresets()
{
    std::vector<PresetEntry> entries;
    int program = 0;
    for (const auto& preset : getFactoryPresets())
        entries.push_back ({ preset.name, preset.description, program++, true });
    return entries;
}

int findBuiltInProgram (const juce::String& name)
{
    const auto& presets = getFactoryPresets();
    juce::StringArray known;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].name.equalsIgnoreCase (name.trim()))
            return (int) i;
        known.add (presets[i].name);
    }
    throw usageError ("unknown preset \"" + name.toStdString() + "\"; built-in presets: "
                      + known.joinIntoString (", ").toStdString());
}

} // namespace aurvel::cli
