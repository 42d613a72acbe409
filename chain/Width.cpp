/*
 * Sums each sample's bands directly for mono, and hands stereo to the kernel that prepare must
 * have set first.
 */
#include "Width.h"

namespace aurvel
{

void Width::process (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples,
                     bool stereo) const noexcept
{
    if (!stereo)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = BandSplit::sum (bands[i]);
        return;
    }
    kernels->run (bands, widths, out, numSamples);
}

} // namespace aurvel
