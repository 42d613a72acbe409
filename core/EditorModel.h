#pragma once

// What the window needs of the processor: the parameters it binds its controls to, the readings it
// shows, and the few things its buttons ask for; the processor is the one that implements it. The
// window sees the engine only as readings, so it compiles without the engine's class.

#include <ChainTypes.h>
#include <ListenController.h>
#include <Setting.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace aurvel
{

class EditorModel
{
public:
    virtual ~EditorModel() = default;

    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;
    virtual juce::AudioProcessorValueTreeState& getParameterTree() noexcept = 0;
    // The audio thread's meters; the window reads them and takes the peaks it has shown.
    virtual MeterReadings& getMeterReadings() noexcept = 0;
    // The delay the chain adds, in milliseconds at the rate it was prepared for.
    virtual double getLatencyMilliseconds() const noexcept = 0;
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
