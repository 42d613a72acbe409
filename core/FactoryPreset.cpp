/*
 * Builds the table that serves both as presets and as host programs. Each row starts from the
 * parameter defaults with its own push, then overrides the few values that set it apart. Callers
 * share one constant table, so a program number is simply an index into it.
 */
#include "FactoryPreset.h"

namespace aurvel
{
FactoryPreset presetWithDefaults (const juce::String& name, const juce::String& description, float push)
{
    FactoryPreset preset;
    preset.name = name;
    preset.description = description;
    const auto& table = parameterTable();
    for (size_t i = 0; i < table.size(); ++i)
        preset.values[i] = table[i].defaultValue;
    // Must follow the loop, which would otherwise put the table's default back over the caller's
    // push.
    preset.values[pPush] = push;
    return preset;
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const std::vector<FactoryPreset> presets = []
    {
        std::vector<FactoryPreset> rows;
        auto add = [&rows] (const char* name, const char* description, float push) -> FactoryPreset&
        {
            rows.push_back (presetWithDefaults (name, description, push));
            // The reference holds only until the next add, since push_back may move the rows;
            // finish one row's changes before adding another.
            return rows.back();
        };

        // The first row's name is what a new instance starts with, and what a saved state without
        // a preset name gets.
        add ("DEFAULT", "The one knob at 100%: about -10 LUFS on a raw mix.", 100.0f);
        add ("STREAMING", "About -14 LUFS: Spotify / YouTube level, nothing turned down.", 50.0f);
        add ("GENTLE", "Just glue and polish.", 30.0f).values[pGlue] = 1.0f;

        add ("LOUD", "About -9 LUFS: where most hits sit.", 130.0f);

        auto& rapLoud = add ("RAP LOUD", "About -7 LUFS: hot, tight, a little drive.", 170.0f);
        rapLoud.values[pGlue] = 3.0f;
        rapLoud.values[pDrive] = 20.0f;

        add ("MAX", "Everything. Watch the punch.", 200.0f);

        auto& punchy = add ("PUNCHY", "The hits come forward, the glue lets go a little.", 110.0f);
        punchy.values[pPunch] = 40.0f;
        punchy.values[pGlue] = 1.0f;

        auto& warm = add ("WARM", "More low end, softer top.", 100.0f);
        warm.values[pLow] = 1.5f;
        warm.values[pAir] = -1.0f;

        auto& bright = add ("BRIGHT AIR", "More air on top.", 100.0f);
        bright.values[pAir] = 2.0f;
        bright.values[pPresence] = 0.5f;

        auto& wide = add ("WIDE", "Wider above 120 Hz (the bass stays mono).", 100.0f);
        wide.values[pWidthLowMid] = 115.0f;
        wide.values[pWidthHighMid] = 125.0f;
        wide.values[pWidthHigh] = 130.0f;
        return rows;
    }();
    return presets;
}

} // namespace aurvel
