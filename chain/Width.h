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

    // A run, widths[k][i] being band k's width at sample i; with pairs (a CPU with AVX) two bands
    // go side by side in each vector, lane for lane the same operations.
    static void process (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples,
                         bool stereo, bool pairs) noexcept
    {
#if AURVEL_AVX_KERNELS
        if (stereo && pairs)
        {
            processPairs (bands, widths, out, numSamples);
            return;
        }
#endif
        (void) pairs;
        for (int i = 0; i < numSamples; ++i)
        {
            const double w[4] = { widths[0][i], widths[1][i], widths[2][i], widths[3][i] };
            out[i] = process (bands[i], w, stereo);
        }
    }

private:
    static void processPairs (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples) noexcept;
};

} // namespace aurvel
