/*
 * Shows the plug-in's window and keeps it in step with the processor by polling. The constructor
 * builds a control for each parameter, wires the buttons to the processor and starts a timer;
 * clicks send requests, and the timer reads the results back into buttons and texts. Layout and
 * painting share one set of design units, which a single scale, worked out in resized(), turns
 * into window pixels. The help screen, colour menu and save dialog come on top, and the last two
 * answer through callbacks that may run after the window has gone.
 */
#include "AurvelEditor.h"

#include "HelpCards.h"
#include "NumberText.h"
#include "PresetMenu.h"
#include "SaveDialog.h"

#include <UserPresets.h>

#include <cmath>

namespace aurvel
{

namespace
{
// One line of help under the tab pages, by tab.
const std::array<const char*, numTabs> tabHelp{
    "FIVE BANDS, UP TO 6 DB EACH WAY. LISTEN'S PICKS SET THEM FOR THE SONG.",
    "UP: THE HITS JUMP OUT.  DOWN: SOFTER, SMOOTHER HITS.  0 = OFF.",
    "OFF: NO SQUEEZE.  LIGHT: A LITTLE.  DYNAMIC: THE 1.0 SOUND.  TIGHT: HELD TOGETHER HARD.",
    "LOW 0% = BASS IN MONO AS PUSH COMES UP.  THE REST: 100% = AS IT IS, MORE = WIDER.",
    "TRUE PEAK: NOTHING GOES OVER, EVEN BETWEEN SAMPLES.  PEAK: MORE SNAP, MAY GO OVER BETWEEN THEM.",
};

// In design units: the picks panel down to y 252, just above the hear buttons at 254. It takes in
// the description too, so a new title redraws both.
const juce::Rectangle<int> pickTitleRepaintArea{700, 92, 316, 160};
constexpr int statusStripTop = 652;
} // namespace

AurvelEditor::AurvelEditor (EditorModel& p) :
    juce::AudioProcessorEditor (p.getAudioProcessor()), processor (p), typefaces (createEditorTypefaces()),
    theme (loadStoredTheme()), look (&typefaces, &theme), meter (p, &typefaces, &theme)
{
    // The pills and knobs lists own the controls; controls[] keeps plain pointers to them in
    // parameter order, which stay valid while the lists grow because each control is allocated
    // separately.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto index = (ParameterIndex) i;
        if (parameterDefinitions[(size_t) i].isChoice)
            controls[(size_t) i] = pills.emplace_back (std::make_unique<Pills> (p, index, &typefaces, &theme)).get();
        else
            controls[(size_t) i] = knobs.emplace_back (std::make_unique<Knob> (p, index, &typefaces, &theme)).get();
    }

    look.applyThemeColours();

    const std::array<const char*, 3> hearTexts{"AURVEL", "BEFORE", "SAME LOUD"};
    for (size_t i = 0; i < hearButtons.size(); ++i)
        hearButtons[i].setButtonText (hearTexts[i]);

    setLookAndFeel (&look);

    // A page lists its knobs before its pills, each in table order; the knobs above the tabs come
    // after the meter.
    for (bool choices : {false, true})
        for (int i = 0; i < numParameters; ++i)
        {
            // A parameter shown on every page has no list of its own here; everyPage must not be
            // used as an index into tabComponents.
            const int page = pageOfParameter (parameterDefinitions[(size_t) i]);
            if (parameterDefinitions[(size_t) i].isChoice == choices && page != everyPage)
                tabComponents[(size_t) page].push_back (controls[(size_t) i]);
        }
    // Added hidden; selectTab (0) further down shows the first page.
    for (auto& page : tabComponents)
        for (auto* component : page)
            addChildComponent (component);

    addAndMakeVisible (meter);
    for (int i = 0; i < numParameters; ++i)
        if (pageOfParameter (parameterDefinitions[(size_t) i]) == everyPage)
            addAndMakeVisible (controls[(size_t) i]);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&presetBox, &helpButton, &saveButton, &listenButton, &colorButton,
                                                 &lockButton, &prevPickButton, &nextPickButton})
        addAndMakeVisible (c);

    for (const auto& definition : tabDefinitions)
    {
        // selectTab, the timer and the lock bits all take tabButtons[i] as tab i, so
        // tabDefinitions must list the tabs in index order.
        auto* button = tabButtons.add (new TabButton (definition.name, &theme));
        button->onClick = [this, tab = definition.tab] { selectTab (tab); };
        addAndMakeVisible (button);
    }

    for (int i = 0; i < (int) hearButtons.size(); ++i)
    {
        // The index is the hear mode itself: 0, 1 and 2 in the order of hearTexts. The click only
        // asks for the mode; the timer lights the button once the processor reports it.
        hearButtons[(size_t) i].onClick = [this, i] { processor.setHearMode (i); };
        addAndMakeVisible (hearButtons[(size_t) i]);
    }

    // currentTab is read at the click, so the one button serves whichever page is showing.
    lockButton.onClick = [this] { processor.toggleTabLock (currentTab); };
    prevPickButton.onClick = [this] { processor.selectPick (processor.getListen().getCurrentPick() - 1); };
    nextPickButton.onClick = [this] { processor.selectPick (processor.getListen().getCurrentPick() + 1); };
    refreshPresetMenu();
    // builtInCount is read when a choice is made, so it belongs to the latest filling of the box.
    presetBox.onChange = [this] { loadChosenPreset (presetBox, processor, builtInCount); };
    helpButton.onClick = [this] { showHelp (!helpShown); };
    saveButton.onClick = [this] { openSaveDialog(); };
    listenButton.onClick = [this] { processor.requestListen(); };
    colorButton.onClick = [this]
    {
        // Tells the destructor that a menu is still up and has to be dismissed.
        colorsMenuOpen = true;
        showColorsMenu (colorButton, theme,
                        [safe = juce::Component::SafePointer<AurvelEditor> (this)] (int result)
                        {
                            // The menu answers later, when the window may have been closed; the
                            // safe pointer is null by then.
                            if (safe == nullptr)
                                return;
                            safe->colorsMenuOpen = false;
                            safe->selectTheme (result);
                        });
    };

    overlay.paintFunction = [this] (juce::Graphics& g)
    { paintHelpScreen (g, overlay.getLocalBounds(), scale, *theme, typefaces); };
    overlay.mouseDownFunction = [this] (const juce::MouseEvent&) { closeHelp(); };
    addChildComponent (overlay);

    // The children were added after the look was set, and the value boxes were made by the default one.
    sendLookAndFeelChange();

    selectTab (0);
    lastLocksShown = -1;
    repaint();

    setResizable (true, true);
    // Both limits have the same shape, 780 / 525 = 2080 / 1400 = 1.486. The fixed ratio below
    // matters because resized() takes the scale from the width alone.
    setResizeLimits (780, 525, 2080, 1400);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // A change of size runs resized(), which places every control and tab button, so all of them
    // must exist by now.
    setSize (designWidth, designHeight);

    // About 30 ticks a second, started last so that the first one finds the window complete.
    startTimer (33);
}

AurvelEditor::~AurvelEditor()
{
    // Stopped first, so no tick reaches a window that is being taken apart.
    stopTimer();
    if (colorsMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    // The dialog uses this window's look, so it must let go of it and be destroyed while the look
    // still exists. Its modal callback then finds no window, or no dialog, and does nothing.
    if (saveDialog != nullptr)
    {
        saveDialog->exitModalState (saveDialogCancelled);
        saveDialog->setLookAndFeel (nullptr);
        saveDialog.reset();
    }
    // The look is a member and must not be in use by any component when it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void AurvelEditor::selectTab (int index)
{
    // Kept within range because it indexes tabHelp and serves as a shift count for the lock bits.
    currentTab = juce::jlimit (0, numTabs - 1, index);
    for (int i = 0; i < numTabs; ++i)
    {
        tabButtons[i]->setToggleState (i == currentTab, juce::dontSendNotification);
        for (auto* component : tabComponents[(size_t) i])
            component->setVisible (i == currentTab);
    }
    // The lock button shows the current tab's lock, so the same mask can need another text after a
    // switch: with mask 2, tab 0 reads LOCK and tab 1 LOCKED. -1 makes the next tick set it again.
    lastLocksShown = -1;
    if (helpShown)
        overlay.toFront (false);
    // paint() draws the help line under the page from currentTab, so the window itself must be
    // redrawn too.
    repaint();
}

// The stacking order depends on the order of these calls: the overlay rises over the controls, the
// corner goes behind it, and the help button comes last so that it stays clickable and can close
// the screen again.
void AurvelEditor::showHelp (bool on)
{
    helpShown = on;
    helpButton.setToggleState (on, juce::dontSendNotification);
    overlay.setVisible (on);
    if (on)
        overlay.toFront (false);
    putResizingCornerOnTop (!on);
    helpButton.toFront (false);
}

void AurvelEditor::closeHelp()
{
    helpShown = false;
    helpButton.setToggleState (false, juce::dontSendNotification);
    overlay.setVisible (false);
    putResizingCornerOnTop (true);
    helpButton.toFront (false);
}

void AurvelEditor::putResizingCornerOnTop (bool onTop)
{
    // The framework keeps its corner above every other child, the help screen included, unless told.
    if (resizableCorner == nullptr)
        return;
    if (onTop)
        resizableCorner->toFront (false);
    else
        resizableCorner->toBehind (&overlay);
}

void AurvelEditor::selectTheme (int menuResult)
{
    applyThemeMenuResult (menuResult, theme, look, *this);
}

// The folder is shared by every instance, so a preset saved in another window appears only when
// this runs. The count is stored with each filling, as the box's items and builtInCount must
// match.
void AurvelEditor::refreshPresetMenu()
{
    builtInCount = fillPresetBox (presetBox, listUserPresets(), processor.getCurrentPresetName());
}

//==============================================================================
void AurvelEditor::openSaveDialog()
{
    if (saveDialog != nullptr)
        return;

    saveDialog = createSaveDialog (*this, look, processor.getCurrentPresetName());
    // Returns at once; the answer reaches finishSaveDialog later. The last argument, false, stops
    // the framework from deleting the dialog when it closes, since saveDialog owns it.
    saveDialog->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe = juce::Component::SafePointer<AurvelEditor> (this)] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->finishSaveDialog (result);
                                     }),
                                 false);
}

void AurvelEditor::finishSaveDialog (int result)
{
    if (saveDialog == nullptr)
        return;

    // The name has to be read before the dialog is destroyed, even if the result turns out to be a
    // cancel.
    const auto typedName = saveDialog->getTextEditorContents (saveDialogNameField);
    saveDialog->setLookAndFeel (nullptr);
    saveDialog.reset();

    if (result == saveDialogSaved && processor.saveUserPreset (typedName))
        refreshPresetMenu();
}

//==============================================================================
juce::Rectangle<int> AurvelEditor::toWindow (juce::Rectangle<int> designArea) const
{
    // Rounds outwards so that a repaint misses no edge: at scale 1.1, design y 92 to 252 becomes
    // 101.2 to 277.2 and is widened to 101 to 278.
    return designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
}

void AurvelEditor::resized()
{
    // The bounds below are in design units whatever the window's size; the transform set at the
    // end does the scaling.
    scale = (float) getWidth() / (float) designWidth;

    helpButton.setBounds (24, 22, 36, 36);
    presetBox.setBounds (376, 20, 230, 40);
    saveButton.setBounds (616, 20, 90, 40);
    listenButton.setBounds (716, 20, 190, 40);
    colorButton.setBounds (916, 20, 100, 40);
    meter.setBounds (24, 92, 400, 560);
    prevPickButton.setBounds (712, 130, 40, 40);
    nextPickButton.setBounds (964, 130, 40, 40);
    for (int i = 0; i < (int) hearButtons.size(); ++i)
        hearButtons[(size_t) i].setBounds (712 + 100 * i, 254, 94, 36);

    {
        // Each button takes 85 and a gap of 6 while room lasts. Four use 364 of the 452, so a
        // fifth starts at 808, ends at 893 and has only 3 left for its gap; a sixth would get no
        // width.
        int remaining = 452, x = 444;
        for (auto* button : tabButtons)
        {
            const int width = std::min (remaining, 85);
            const int gap = std::min (remaining - width, 6);
            button->setBounds (x, 340, width, 40);
            x += width + gap;
            remaining -= width + gap;
        }
    }
    lockButton.setBounds (906, 340, 110, 40);

    // Every parameter's control where the table's rows put it.
    static constexpr auto areas = controlAreas (parameterDefinitions);
    for (size_t i = 0; i < areas.size(); ++i)
        controls[i]->setBounds (areas[i].x, areas[i].y, areas[i].width, areas[i].height);

    // The framework's resizing corner sits in window pixels like the overlay, so neither is scaled.
    const auto transform = juce::AffineTransform::scale (scale);
    // The transform works from the window's origin, so it scales positions as well as sizes: at
    // 1.5 the listen button's x 716 and width 190 show as 1074 and 285.
    for (auto* child : getChildren())
        if (child != &overlay && child != resizableCorner.get() && child->getTransform() != transform)
            child->setTransform (transform);

    overlay.setBounds (getLocalBounds());
}

//==============================================================================
void AurvelEditor::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    g.fillAll (t.background);
    // From here on coordinates are the design units of resized(), so a child moved there needs the
    // matching text or panel moved here.
    g.addTransform (juce::AffineTransform::scale (scale));

    g.setFont (makeFont (typefaces.titleFont, 30.0f));
    g.setColour (t.text);
    g.drawText ("AURVEL", 76, 0, 150, 80, juce::Justification::centredLeft, true);

    g.setFont (makeFont (typefaces.monoFont, 11.0f));
    g.setColour (t.textFaint);
    g.drawText ("ONE-KNOB AURVEL  " + juce::String (JucePlugin_VersionString), 212, 8, 220, 80,
                juce::Justification::centredLeft, true);

    g.setColour (t.panel);
    g.fillRoundedRectangle (700.0f, 92.0f, 316.0f, 240.0f, 16.0f);
    g.setColour (t.edge);
    // Inset by half a unit so that the one-unit outline covers exactly the panel's edge, from 700
    // to 1016, and does not spill over it.
    g.drawRoundedRectangle (700.5f, 92.5f, 315.0f, 239.0f, 16.0f, 1.0f);

    g.setFont (makeFont (typefaces.monoFont, 12.0f));
    g.setColour (t.textDim);
    g.drawText ("PICKS FOR THIS SONG", 718, 102, 280, 20, juce::Justification::centredLeft, true);

    const auto& picks = processor.getListen().getPicks();
    if (picks.empty())
    {
        g.setFont (makeFont (typefaces.uiFont, 14.0f));
        g.setColour (t.textFaint);
        g.drawFittedText ("Play the loudest part and press LISTEN. Aurvel builds 10 picks for this song.", 718, 172,
                          280, 50, juce::Justification::topLeft, 3, 1.0f);
    }
    else
    {
        // Limited in the same way as in timerCallback, which builds pickTitle, so the number in
        // the title and the description mean the same pick.
        const int i = juce::jlimit (0, (int) picks.size() - 1, processor.getListen().getCurrentPick());
        g.setFont (makeFont (typefaces.monoBoldFont, 17.0f));
        g.setColour (t.text);
        g.drawFittedText (pickTitle, 750, 130, 216, 40, juce::Justification::centred, 1, 0.8f);
        g.setFont (makeFont (typefaces.uiFont, 14.0f));
        g.setColour (t.textDim);
        g.drawFittedText (picks[(size_t) i].description, 718, 176, 280, 46, juce::Justification::topLeft, 3, 1.0f);
    }

    g.setFont (makeFont (typefaces.monoFont, 12.0f));
    g.setColour (t.textDim);
    g.drawText ("HEAR", 718, 232, 280, 20, juce::Justification::centredLeft, true);

    g.setFont (makeFont (typefaces.monoFont, 11.0f));
    g.setColour (t.textFaint);
    g.drawFittedText (tabHelp[(size_t) currentTab], 444, 616, 572, 36, juce::Justification::centredLeft, 2, 1.0f);

    // The status line reads as a quiet footer under the two columns.
    const int stripHeight = (int) std::ceil ((float) getHeight() / scale) - statusStripTop;
    g.setFont (makeFont (typefaces.monoFont, 11.0f));
    g.setColour (t.textDim);
    // The strip takes the height left below 652: a window 700 design units high leaves 48. The
    // lower bound of 0 keeps the height from going negative.
    g.drawText (statusLine, 24, statusStripTop, designWidth - 48, std::max (stripHeight, 0),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void AurvelEditor::timerCallback()
{
    meter.update();

    for (auto& choice : pills)
        choice->update();

    // Toggle states are set without notification, so showing the processor's state does not act
    // like a click and send it back.
    const int hear = processor.getHearMode();
    for (int i = 0; i < (int) hearButtons.size(); ++i)
        hearButtons[(size_t) i].setToggleState (i == hear, juce::dontSendNotification);

    const int locks = processor.getTabLocks();
    if (locks != lastLocksShown)
    {
        lastLocksShown = locks;
        // Bit i of the mask is tab i's lock: 5 means that tabs 0 and 2 are locked.
        const bool locked = currentTab >= 0 && (locks & (1 << currentTab)) != 0;
        lockButton.setToggleState (locked, juce::dontSendNotification);
        const juce::String lockText = locked ? "LOCKED" : "LOCK";
        if (lockButton.getButtonText() != lockText)
        {
            lockButton.setButtonText (lockText);
            lockButton.repaint();
        }
        for (int i = 0; i < numTabs; ++i)
            tabButtons[i]->setLocked ((locks & (1 << i)) != 0);
    }

    const auto listen = processor.getListen().snapshot();
    listenButton.setToggleState (listen.building || listen.listening, juce::dontSendNotification);
    juce::String listenText = "LISTEN";
    // Listening wins when both flags are set.
    if (listen.listening)
        listenText = "LISTENING " + juce::String (listen.capturePercent) + "%";
    else if (listen.building)
        listenText = "BUILDING " + juce::String (listen.picksFitted) + "/10";
    if (listenButton.getButtonText() != listenText)
        listenButton.setButtonText (listenText);

    const auto boxText = presetBoxText (processor);
    if (boxText != presetBox.getText())
    {
        // Refilling reads the preset folder again, so it is done only when the box shows the wrong
        // text. It puts the plain preset name back, which is why a modified preset's text is set
        // afterwards.
        refreshPresetMenu();
        if (processor.isModifiedSincePreset())
            presetBox.setText (boxText, juce::dontSendNotification);
    }

    const bool hasPicks = listen.numPicks > 0;
    prevPickButton.setEnabled (hasPicks);
    nextPickButton.setEnabled (hasPicks);

    pickTitle = {};
    if (hasPicks)
    {
        const int i = juce::jlimit (0, listen.numPicks - 1, listen.currentPick);
        // Picks count from 0 but are shown from 1: pick 2 of 10 gives "3/10" and then its name.
        pickTitle << (i + 1) << "/" << listen.numPicks << "  " << processor.getListen().getPicks()[(size_t) i].name;
    }
    // The title is rebuilt on every tick, but only a change costs a repaint.
    if (pickTitle != shownPickTitle)
    {
        shownPickTitle = pickTitle;
        repaint (toWindow (pickTitleRepaintArea).expanded (2));
    }

    const auto settings = processor.makeChainSettings();
    statusLine = "DELAY " + oneDecimal (processor.getLatencyMilliseconds()) + " MS   CEILING " +
                 oneDecimal (settings.ceilingDb) + (settings.truePeak ? " DBTP" : " DB (PEAK)");
    if (listen.listening)
        statusLine << "   LISTENING: PLAY THE LOUDEST PART FOR 6 SECONDS";
    else if (listen.status.isNotEmpty())
        statusLine << "   " << listen.status;
    if (statusLine != shownStatusLine)
    {
        shownStatusLine = statusLine;
        // Covers the footer's 48 design units in window pixels plus 2 spare rows: 74 at scale 1.5.
        // It is never taller than the window.
        const int height = std::min (getHeight(), juce::roundToInt (48.0f * scale) + 2);
        repaint (0, getHeight() - height, getWidth(), height);
    }
}

} // namespace aurvel
