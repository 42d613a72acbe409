#pragma once

// Width over a run, two bands side by side in each vector: lane by lane mid + side on the
// left and mid - side on the right, and the four bands summed in band order.

#include "BandSplit.h"

namespace aurvel::kernels
{

template <class Ops>
void width (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples) noexcept
{
    using V = typename Ops::V;
    const V half = Ops::set (0.5);
    const auto widen = [half] (V pair, V w)
    {
        const V swapped = Ops::swapChannels (pair);
        const V mid = Ops::mul (Ops::add (pair, swapped), half);
        const V side = Ops::mul (Ops::mul (Ops::sub (pair, swapped), half), w);
        return Ops::add (mid, side);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // Bands holds low, lowMid, highMid, high one after another.
        const double* b = reinterpret_cast<const double*> (bands + i);
        const V lower = widen (Ops::load (b), Ops::set (widths[0][i], widths[0][i], widths[1][i], widths[1][i]));
        const V upper = widen (Ops::load (b + 4), Ops::set (widths[2][i], widths[2][i], widths[3][i], widths[3][i]));
        using S = typename Ops::Stereo;
        const auto sum =
            S::add (S::add (S::add (Ops::lower (lower), Ops::upper (lower)), Ops::lower (upper)), Ops::upper (upper));
        S::store (out[i], sum);
    }
}

} // namespace aurvel::kernels
