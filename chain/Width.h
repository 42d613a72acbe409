#pragma once

// WIDTH: per-band mid/side width and the recombination of the four bands. Stateless:
// the widths it reads are the frame's smoothed values.

#include "BandSplit.h"

namespace aurvel
{

class Width
{
public:
    // widths: low, low-mid, high-mid, high; 1 leaves a band as it is, 0 makes it mono.
    static StereoDouble process (const Bands& b, const double (&widths)[4], bool stereo) noexcept
    {
        if (! stereo)
            return BandSplit::sum (b);

        // Lane by lane this is mid + side on the left and mid - side on the right.
        const auto widen = [] (StereoDouble band, double width)
        {
            const StereoDouble half (0.5);
            const StereoDouble mid = (band + band.swapped()) * half;
            const StereoDouble side = (band - band.swapped()) * half * StereoDouble (width);
            return mid + side;
        };

        StereoDouble out = widen (b.low, widths[0]);
        out += widen (b.lowMid, widths[1]);
        out += widen (b.highMid, widths[2]);
        out += widen (b.high, widths[3]);
        return out;
    }
};

} // namespace aurvel
