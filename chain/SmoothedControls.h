#pragma once

// The values that glide with the 20 ms smoothing: input gain, the four band widths,
// the mix, the punch amount, and engage, which fades the whole chain in and out.

#include "BlockAmounts.h"

namespace aurvel
{

struct SmoothedControls
{
    double gainDb = 0.0;
    double widths[4]{1.0, 1.0, 1.0, 1.0};
    double mix = 1.0;
    double punch = 0.0;
    double engage = 0.0;

    void snap (const BlockAmounts& a) noexcept
    {
        gainDb = a.targetGainDb;
        for (int k = 0; k < 4; ++k)
            widths[k] = a.widthTargets[k];
        mix = a.mixTarget;
        punch = a.punchTarget;
        engage = a.neutral ? 0.0 : 1.0;
    }

    void step (const BlockAmounts& a, double c) noexcept
    {
        gainDb = glide (gainDb, a.targetGainDb, c);
        for (int k = 0; k < 4; ++k)
            widths[k] = glide (widths[k], a.widthTargets[k], c);
        mix = glide (mix, a.mixTarget, c);
        punch = glide (punch, a.punchTarget, c);

        if (a.neutral)
        {
            engage = c * engage;
            if (engage < 0.00001)
                engage = 0.0;
        }
        else
        {
            engage = 1.0 + (engage - 1.0) * c;
        }
    }

    // Every value on its target stays there exactly, so a whole chunk can skip the glides.
    bool isSettled (const BlockAmounts& a) const noexcept
    {
        return gainDb == a.targetGainDb && widths[0] == a.widthTargets[0] && widths[1] == a.widthTargets[1] &&
               widths[2] == a.widthTargets[2] && widths[3] == a.widthTargets[3] && mix == a.mixTarget &&
               punch == a.punchTarget && engage == (a.neutral ? 0.0 : 1.0);
    }

    static double glide (double value, double target, double c) noexcept { return target + c * (value - target); }
};

} // namespace aurvel
