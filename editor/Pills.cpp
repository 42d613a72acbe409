/*
 * Shows a choice parameter as a row of buttons whose lit state follows the parameter and not the
 * click. A click goes through choose() to the host, and a later update() reads the value back and
 * sets the toggles. Buttons are created in choice order, so a button's index is also its choice
 * index.
 */
#include "Pills.h"

namespace aurvel
{

Pills::Pills (EditorModel& owner, ParameterIndex index, const EditorTypefaces* typefacesToUse, ThemeSlot themeSlot) :
    title (parameterTable()[(size_t) index].editorLabel), parameterIndex (index), typefaces (typefacesToUse),
    theme (themeSlot)
{
    auto& tree = owner.getParameterTree();
    // Null when the parameter is missing or is not a choice; then no buttons are made and only the
    // title is painted.
    parameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (parameterIds[(size_t) index]));
    rawValue = tree.getRawParameterValue (parameterIds[(size_t) index]);

    if (parameter != nullptr)
    {
        for (int i = 0; i < parameter->choices.size(); ++i)
        {
            auto* pill = buttons.add (std::make_unique<juce::TextButton> (parameter->choices[i].toUpperCase()));
            pill->onClick = [this, i] { choose (i); };
            addAndMakeVisible (pill);
        }
    }

    update();
}

Pills::~Pills() = default;

void Pills::choose (int index)
{
    if (parameter == nullptr)
        return;

    // The lit pill follows on the next update(), so a host that rejects the value never shows it lit.
    parameter->beginChangeGesture();
    // Hosts work in 0..1: with five choices, index 2 is sent as 0.5. The surrounding gesture marks
    // the click as one complete edit.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
}

void Pills::update()
{
    if (rawValue == nullptr)
        return;

    const int current = (int) rawValue->load();
    // No notification, since that would run onClick and write the parameter again.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (current == i, juce::dontSendNotification);
}

void Pills::paint (juce::Graphics& g)
{
    g.setFont (makeFont (typefaces->monoFont, 12.0f));
    g.setColour ((*theme)->textDim);
    g.drawText (title, 0, 0, getWidth(), std::min (getHeight(), 20), juce::Justification::centredLeft, true);
}

void Pills::resized()
{
    const int n = buttons.size();
    if (n == 0)
        return;

    const int width = getWidth(), height = getHeight();
    const int gap = n < 7 ? 6 : 3;
    // Whole units only: five pills in 300 have gaps of 6 and a width of 55, leaving 1 unit over at
    // the right.
    const int w = (width - gap * (n - 1)) / n;
    const int t = std::min (height, 24);
    // Centres the 38 high row below the title: at height 80, y is 24 + 9 = 33.
    const int y = t + (height - t - 38) / 2;

    int remaining = width, x = 0;
    for (auto* pill : buttons)
    {
        const int e = std::min (remaining, w);
        pill->setBounds (x + (e - w) / 2, y, w, 38);
        const int step = e + std::min (remaining - e, gap);
        remaining -= step;
        x += step;
    }
}

} // namespace aurvel
