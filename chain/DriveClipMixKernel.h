#pragma once

// Drive, saturation, soft clip and mix over a run, two samples side by side in each vector;
// each tanh pass goes over the whole run.

#include "DriveClipMix.h"

namespace aurvel::kernels
{

template <class Ops>
void driveClipMix (const DriveClipMixAmounts& amounts, const StereoDouble* bandOut, const StereoDouble* reference,
                   const double* gainLinear, const double* mix, StereoDouble* wet, int numSamples) noexcept
{
    using V = typename Ops::V;

    // Both channels of samples i and i + 1; an odd run's last sample goes alone in the lower half.
    alignas (32) double s[2 * DriveClipMix::maxRun + 2], lanes[2 * DriveClipMix::maxRun + 2];
    const auto at = [] (const StereoDouble* p, int i) { return reinterpret_cast<const double*> (p + i); };
    const auto pairOf = [] (const double* v, int i, bool both)
    { return Ops::set (v[i], v[i], both ? v[i + 1] : 0.0, both ? v[i + 1] : 0.0); };
    const auto load = [] (const double* p, bool both) { return both ? Ops::load (p) : Ops::loadLower (p); };
    const int pairs = (numSamples + 1) / 2;

    for (int k = 0; k < pairs; ++k)
    {
        const int i = 2 * k;
        const bool both = i + 1 < numSamples;
        const V j = Ops::mul (pairOf (gainLinear, i, both), load (at (bandOut, i), both));
        Ops::store (s + 2 * i, j);
        Ops::store (lanes + 2 * i, j);
    }

    // With no saturation, j + (tanh(j) - j) * 0 equals j + (+0 * 0), signed zeros included.
    if (amounts.saturation == 0.0)
    {
        const V zero = Ops::set (0.0 * amounts.saturation);
        for (int k = 0; k < pairs; ++k)
            Ops::store (s + 4 * k, Ops::add (Ops::load (s + 4 * k), zero));
    }
    else
    {
        amounts.tanh (lanes, 2 * numSamples);
        const V amount = Ops::set (amounts.saturation);
        for (int k = 0; k < pairs; ++k)
        {
            const V x = Ops::load (s + 4 * k);
            Ops::store (s + 4 * k, Ops::add (x, Ops::mul (Ops::sub (Ops::load (lanes + 4 * k), x), amount)));
        }
    }

    if (amounts.clipBlend > 0.0)
    {
        const V c = Ops::set (amounts.ceiling);
        for (int k = 0; k < pairs; ++k)
            Ops::store (lanes + 4 * k, Ops::div (Ops::load (s + 4 * k), c));
        amounts.tanh (lanes, 2 * numSamples);
        const V blend = Ops::set (amounts.clipBlend);
        for (int k = 0; k < pairs; ++k)
        {
            const V x = Ops::load (s + 4 * k);
            const V clipped = Ops::sub (Ops::mul (c, Ops::load (lanes + 4 * k)), x);
            Ops::store (s + 4 * k, Ops::add (x, Ops::mul (blend, clipped)));
        }
    }

    for (int k = 0; k < pairs; ++k)
    {
        const int i = 2 * k;
        const bool both = i + 1 < numSamples;
        const V r = Ops::mul (pairOf (gainLinear, i, both), load (at (reference, i), both));
        const V out = Ops::add (r, Ops::mul (Ops::sub (Ops::load (s + 4 * k), r), pairOf (mix, i, both)));
        double* const to = reinterpret_cast<double*> (wet + i);
        if (both)
            Ops::store (to, out);
        else
            Ops::storeLower (to, out);
    }
}

} // namespace aurvel::kernels
