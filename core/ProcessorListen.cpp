/*
 * Passes on listen requests and applies a chosen pick as a preset; the first pick goes in by
 * itself once update reports new picks.
 */
#include "AurvelProcessor.h"

namespace aurvel
{

void AurvelProcessor::requestListen()
{
    listen.request();
}

void AurvelProcessor::updateListen()
{
    const bool picksCameIn = listen.update (
        [this] {
            return ListenStart{makePresetFromCurrent(), getTabLocks(), getTargetLufs()};
        });
    if (picksCameIn)
        selectPick (0);
}

void AurvelProcessor::selectPick (int index)
{
    const Pick* pick = listen.choosePick (index);
    if (pick == nullptr)
        return;

    // Starting from the current values lets the indices skipped below keep theirs.
    auto preset = makePresetFromCurrent();
    for (int k = 0; k < numParameters; ++k)
    {
        // Ceiling, limiter mode, mix and target stay as the user set them.
        if (k == pCeiling || k == pLimit || k == pMix || k == pTarget)
            continue;
        preset.values[(size_t) k] = pick->values[(size_t) k];
    }
    // Numbered from one: current pick 0 gives "PICK 1" and its name.
    preset.name = "PICK " + juce::String (listen.getCurrentPick() + 1) + " " + pick->name;
    applyPreset (preset);
}

} // namespace aurvel
