/*
 * Links the preset box to the processor through item ids. fillPresetBox gives out ids by list
 * position, and loadChosenPreset turns the chosen id back into a program index or a preset name.
 * The count returned by the first has to be passed to the second, which uses it to recognise
 * built-in ids.
 */
#include "PresetMenu.h"

#include <FactoryPreset.h>
#include <UserPresets.h>

namespace aurvel
{

juce::String presetBoxText (const EditorModel& processor)
{
    auto text = processor.getCurrentPresetName();
    if (processor.isModifiedSincePreset())
        text << " *";
    return text;
}

int fillPresetBox (juce::ComboBox& box, const juce::StringArray& userPresets, const juce::String& currentName)
{
    // Also drops the old selection, which the test for id 0 further down relies on.
    box.clear (juce::dontSendNotification);

    const auto& builtIn = getFactoryPresets();
    box.addSectionHeading ("BUILT IN");
    // Ids start at 1 because a combo box uses 0 for no selection. A skipped empty name leaves a
    // gap, so id - 1 remains the table index.
    for (int i = 0; i < (int) builtIn.size(); ++i)
        if (builtIn[(size_t) i].name.isNotEmpty())
            box.addItem (builtIn[(size_t) i].name, i + 1);

    if (!userPresets.isEmpty())
    {
        box.addSectionHeading ("YOURS");
        for (int k = 0; k < userPresets.size(); ++k)
            if (userPresets[k].isNotEmpty())
                box.addItem (userPresets[k], firstUserPresetId + k);
    }

    // A user preset named like a built-in one comes later in the box, so it is the one that stays selected.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == currentName)
            box.setSelectedId (box.getItemId (i), juce::dontSendNotification);

    if (box.getSelectedId() == 0)
        box.setText (currentName, juce::dontSendNotification);

    return (int) builtIn.size();
}

void loadChosenPreset (const juce::ComboBox& box, EditorModel& processor, int builtInCount)
{
    const int id = box.getSelectedId();
    // Id 3 loads program 2. For user presets the id only tells the group, and the preset is found
    // by its name.
    if (id >= 1 && id <= builtInCount)
        processor.applyProgram (id - 1);
    else if (id >= firstUserPresetId)
        processor.loadUserPreset (box.getText());
}

} // namespace aurvel
