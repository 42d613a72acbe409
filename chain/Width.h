#pragma once

// WIDTH: per-band mid/side width and the recombination of the four bands. It keeps no
// signal state: the widths it reads are the frame's smoothed values.

#include "BandSplit.h"
#include "ChainKernelsFwd.h"

namespace aurvel
{

class Width
{
public:
    void prepare (const ChainKernels& chosen) noexcept { kernels = &chosen; }

    // widths[k][i] is band k's width at sample i (low, low-mid, high-mid, high): 1 leaves a band
    // as it is, 0 makes it mono. A mono chain only sums the bands.
    void process (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples,
                  bool stereo) const noexcept;

private:
    const ChainKernels* kernels = &baselineKernels();
};

} // namespace aurvel
