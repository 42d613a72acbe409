#pragma once

// What the window needs of the processor: the parameters it binds its controls to, the readings it
// shows, and the few things its buttons ask for; the processor is the one that implements it.

#include <ListenController.h>
#include <Setting.h>
#include <SignalChain.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace aurvel
{

class EditorModel
{
public:
    virtual ~EditorModel() = default;

    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;
    virtual juce::AudioProcessorValueTreeState& getParameterTree() noexcept = 0;
    // The meters and the delay; the window reads them and takes the peaks it has shown.
    virtual SignalChain& getChain() noexcept = 0;
    virtual ChainSettings makeChainSettings() const noexcept = 0;
    virtual double getTargetLufs() const = 0;

    virtual int getHearMode() const noexcept = 0;
    virtual void setHearMode (int mode) noexcept = 0;
    virtual int getTabLocks() const noexcept = 0;
    virtual void toggleTabLock (int tab) = 0;

    virtual juce::String getCurrentPresetName() const = 0;
    virtual bool isModifiedSincePreset() const = 0;
    virtual void applyProgram (int index) = 0;
    // False when nothing was written.
    virtual bool saveUserPreset (const juce::String& typedName) = 0;
    virtual void loadUserPreset (const juce::String& name) = 0;

    virtual void requestListen() = 0;
    virtual void selectPick (int index) = 0;
    virtual const ListenController& getListen() const noexcept = 0;
};

} // namespace aurvel
