#pragma once

// WIDTH: per-band mid/side width and the recombination of the four bands. It keeps no
// signal state: the widths it reads are the frame's smoothed values.

#include "BandSplit.h"
#include "StagePreparation.h"

namespace aurvel
{

class Width
{
public:
    struct Kernels
    {
        // Stereo only: a mono chain sums the bands as they are.
        void (*run) (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples) noexcept;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept { kernels = &preparation.kernels; }

    // widths[k][i] is band k's width at sample i (low, low-mid, high-mid, high): 1 leaves a band
    // as it is, 0 makes it mono. A mono chain only sums the bands.
    void process (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples,
                  bool stereo) const noexcept;

private:
    const Kernels* kernels = nullptr;
};

} // namespace aurvel
