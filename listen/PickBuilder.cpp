/*
 * Builds the picks by adding each style's fixed offsets to corrections worked out once from the
 * song's profile. Each pick begins as a copy of the user's settings, and a locked tab's values are
 * left as copied. The landedLufs set here is what the later push fitting aims for.
 */
#include "PickBuilder.h"

#include "PickStyle.h"

#include <algorithm>

namespace aurvel
{
namespace
{
template <typename T> T limit (T value, T lowest, T highest) noexcept
{
    return value < lowest ? lowest : std::min (value, highest);
}

// A raw value kept on its parameter's range.
float onRange (int index, float value) noexcept
{
    const auto& definition = parameterTable()[(size_t) index];
    return limit (value, definition.minimum, definition.maximum);
}

// The tab's enum value is its bit number in locks.
bool isLocked (int locks, Tab tab) noexcept
{
    return (locks & (1 << tab)) != 0;
}
} // namespace

std::array<float, numAnalysisBands> toneOffsetsDb (const SongProfile& profile) noexcept
{
    std::array<float, numAnalysisBands> offsets{};
    for (int b = 0; b < numAnalysisBands; ++b)
    {
        const float lowest = b == numAnalysisBands - 1 ? -1.5f : -2.5f;
        // A band 4 dB over the reference gets -2 dB. One 8 dB over would get -4 and stops at -2.5,
        // or at -1.5 in the last band.
        offsets[(size_t) b] = limit (-0.5f * (float) profile.toneDeviationDb[(size_t) b], lowest, 2.5f);
    }
    return offsets;
}

// Exactly -16 or -6 still counts as the middle case and gives 100.
float widthBase (double sideToMidDb) noexcept
{
    if (sideToMidDb < -16.0)
        return 112.0f;
    if (sideToMidDb > -6.0)
        return 90.0f;
    return 100.0f;
}

std::vector<Pick> makePicks (const SongProfile& profile, const Preset& snapshot, int locks, double targetLufs)
{
    const auto toneOffsets = toneOffsetsDb (profile);
    const float base = widthBase (profile.sideToMidDb);

    std::vector<Pick> picks;
    picks.reserve (pickStyles.size());

    for (const auto& style : pickStyles)
    {
        Pick pick;
        pick.values = snapshot.values;
        pick.name = style.name;
        pick.description = style.description;

        // Relies on the EQ parameters following pLow in band order, as the styles' offsets do. A
        // tone offset of 1 with WARM's 1.5 on the first band gives 2.5.
        if (!isLocked (locks, tabEq))
            for (int b = 0; b < numAnalysisBands; ++b)
                pick.values[(size_t) (pLow + b)] = onRange (pLow + b, toneOffsets[(size_t) b] + style.eqOffsetDb[b]);

        if (!isLocked (locks, tabPunch))
            pick.values[pPunch] = style.punch;

        if (!isLocked (locks, tabGlue))
            pick.values[pGlue] = (float) style.glueMode;

        if (!isLocked (locks, tabWidth))
        {
            // The bass goes mono as PUSH comes up.
            pick.values[pWidthLow] = 0.0f;
            for (int k = 0; k < 3; ++k)
                pick.values[(size_t) (pWidthLowMid + k)] = onRange (pWidthLowMid + k, base + style.widthOffset[k]);
        }

        // Ceiling, limiter mode and mix stay the user's even with the LIMIT tab open.
        if (!isLocked (locks, tabLimit))
            pick.values[pDrive] = style.drive;

        // Set whatever the locks are. A target of -8 with LOUD's 3 dB would be -5 and is held at
        // -6.
        pick.landedLufs = limit (targetLufs + style.targetOffsetDb, -24.0, -6.0);
        picks.push_back (std::move (pick));
    }
    return picks;
}

} // namespace aurvel
