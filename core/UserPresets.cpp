#include "UserPresets.h"

#include "AurvelProcessor.h"
#include "StoredNumbers.h"
#include "UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace aurvel
{
namespace
{
const juce::String presetExtension{".aurvel"};
constexpr int longestFileName = 128;
constexpr int extensionKeptWithin = 12;

juce::File presetFileFor (const juce::String& name)
{
    return getUserPresetFolder().getChildFile (name + presetExtension);
}

// Names come from the folder's listing; one that would lead elsewhere is not a preset of this folder.
bool liesInPresetFolder (const juce::File& file)
{
    return file.getParentDirectory() == getUserPresetFolder();
}

// A number read from a file, as a raw value the parameter accepts; nothing finite means the default.
float toParameterValue (int index, double value)
{
    const auto& definition = parameterTable()[(size_t) index];
    if (!std::isfinite (value))
        return definition.defaultValue;
    return (float) juce::jlimit ((double) definition.minimum, (double) definition.maximum, value);
}
} // namespace

juce::File getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Kestrow")
        .getChildFile ("Aurvel Presets");
}

juce::String makeUserPresetName (const juce::String& typed)
{
    auto name = typed.trim().toUpperCase().removeCharacters ("\"#@,;:<>*^|?\\/");

    const int length = name.length();
    if (length <= longestFileName)
        return name;

    // A full stop among the last twelve characters starts an extension-like tail that survives the cut.
    const int lastDot = name.lastIndexOfChar ('.');
    if (lastDot >= 0 && lastDot >= length - extensionKeptWithin)
        return name.substring (0, longestFileName - (length - lastDot)) + name.substring (lastDot);
    return name.substring (0, longestFileName);
}

juce::StringArray listUserPresets()
{
    juce::StringArray names;
    for (const auto& file : getUserPresetFolder().findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
    {
        // The whole file name up to the extension; the framework would keep ".aurvel" whole as a hidden
        // file's name, but that file has no name a menu could show.
        const auto name = file.getFileName().dropLastCharacters (presetExtension.length());
        if (name.isNotEmpty())
            names.add (name);
    }

    std::sort (names.begin(), names.end(),
               [] (const juce::String& a, const juce::String& b)
               {
                   const int ignoringCase = a.compareIgnoreCase (b);
                   return ignoringCase != 0 ? ignoringCase < 0 : a.compare (b) < 0;
               });
    return names;
}

juce::File getUserPresetFile (const juce::String& name)
{
    return presetFileFor (name);
}

juce::String makeUserPresetText (AurvelProcessor& processor)
{
    auto state = processor.getParameterTree().copyState();
    writeValuesAsText (state);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return {};
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    return xml->toString (format);
}

bool saveUserPreset (AurvelProcessor& processor, const juce::String& typedName)
{
    const auto name = makeUserPresetName (typedName);
    if (name.isEmpty())
        return false;

    const auto text = makeUserPresetText (processor);
    if (text.isEmpty())
        return false;

    const auto folder = getUserPresetFolder();
    if (folder.createDirectory().failed())
        return false;

    const auto file = presetFileFor (name);
    if (!liesInPresetFolder (file))
        return false;

    // Written beside the target under a name the listing skips, then moved over it, so a crash
    // mid-write leaves neither a half preset nor a stray one in the menu.
    juce::TemporaryFile temporary (file, folder.getNonexistentChildFile (name, ".saving", false));
    {
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk())
            return false;

        out.writeText (text, false, false, nullptr);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return false;

    processor.setCurrentPresetName (name);
    processor.takeParameterSnapshot();
    return true;
}

void loadUserPreset (AurvelProcessor& processor, const juce::String& name)
{
    const auto file = presetFileFor (name);
    if (!liesInPresetFolder (file))
        return;

    const auto xml = readXmlFromFile (file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("AURVEL"))
        return;

    auto preset = processor.makePresetFromCurrent();
    preset.name = name;

    std::optional<double> legacyWidth;
    bool hasWidthLowMid = false;

    for (auto* child : xml->getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const auto id = child->getStringAttribute ("id");
        const bool hasValue = child->hasAttribute ("value");

        // Files written before the width was split into bands hold one "width" for the three upper bands.
        if (id == "width")
            legacyWidth = hasValue ? readStoredValue (child->getStringAttribute ("value")) : 100.0;
        if (id == parameterIds[pWidthLowMid])
            hasWidthLowMid = true;

        const int index = findParameterIndex (id);
        if (index >= 0 && hasValue)
            preset.values[(size_t) index] =
                toParameterValue (index, readStoredValue (child->getStringAttribute ("value")));
    }

    if (legacyWidth.has_value() && *legacyWidth >= 0.0 && !hasWidthLowMid)
        for (const auto index : {pWidthLowMid, pWidthHighMid, pWidthHigh})
            preset.values[(size_t) index] = toParameterValue (index, *legacyWidth);

    processor.applyPreset (preset);
}

} // namespace aurvel
