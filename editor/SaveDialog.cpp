#include "SaveDialog.h"

namespace aurvel
{

juce::String proposedPresetName (const juce::String& currentPresetName)
{
    return currentPresetName.startsWith ("MY ") ? currentPresetName : juce::String ("MY AURVEL");
}

std::unique_ptr<juce::AlertWindow> createSaveDialog (juce::Component& editor, juce::LookAndFeel& look,
                                                     const juce::String& currentPresetName)
{
    auto dialog = std::make_unique<juce::AlertWindow> (
        "SAVE PRESET", "Name it. It shows up under YOURS in every Aurvel.", juce::MessageBoxIconType::NoIcon, &editor);
    dialog->setLookAndFeel (&look);
    dialog->addTextEditor (saveDialogNameField, proposedPresetName (currentPresetName), juce::String(), false);
    // The framework gives the field the combo-box outline colour for its underline; the look's text field
    // outline is the theme's.
    dialog->getTextEditor (saveDialogNameField)->removeColour (juce::TextEditor::outlineColourId);
    dialog->addButton ("SAVE", saveDialogSaved, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", saveDialogCancelled, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}

} // namespace aurvel
