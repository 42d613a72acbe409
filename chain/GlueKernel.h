#pragma once

// The three glue envelopes side by side in one vector (its fourth lane repeats the third and is
// dropped), and the glue gains applied to the bands.

#include "Glue.h"
#include "LevelUnits.h"

#include <cfloat>

namespace aurvel::kernels
{

template <class Ops>
void glueEnvelopes (Glue::Envelopes& e, const double (*detected)[Glue::maxRun], double (*exponents)[Glue::maxRun],
                    int numSamples, bool off, bool (&resting)[Glue::numBands]) noexcept
{
    using V = typename Ops::V;
    Glue::Band* const b = e.bands;
    const auto lanes = [b] (auto member) { return Ops::set (b[0].*member, b[1].*member, b[2].*member, b[2].*member); };
    const auto asDouble = [b] (auto member)
    {
        return Ops::set ((double) (b[0].*member), (double) (b[1].*member), (double) (b[2].*member),
                         (double) (b[2].*member));
    };

    V env = lanes (&Glue::Band::envDb);
    V subBlockPeak = lanes (&Glue::Band::subBlockPeak);
    V windowPeak = lanes (&Glue::Band::windowPeak);
    const V attack = lanes (&Glue::Band::attack);
    const V release = lanes (&Glue::Band::release);
    V wanted = asDouble (&Glue::Band::lastWanted);
    // Each level is a float, carried exactly in a double lane.
    V level = asDouble (&Glue::Band::lastLevel);
    V moved = Ops::zero();

    const V zero = Ops::zero(), one = Ops::set (1.0), floor = Ops::set (0.0000001);
    const V largest = Ops::set ((double) FLT_MAX), sign = Ops::set (-0.0);
    const V toExponent = Ops::set (lnGainPerDecibel);
    const V attackRest = Ops::sub (one, attack), releaseRest = Ops::sub (one, release);
    std::int32_t left = e.countdown;

    for (int i = 0; i < numSamples; ++i)
    {
        // K, the peak of roughly the last 20 ms; Ops::max (a, b) is std::max (b, a), signed zeros and NaNs alike.
        const V in = Ops::set (detected[0][i], detected[1][i], detected[2][i], detected[2][i]);
        subBlockPeak = Ops::max (in, subBlockPeak);
        const V peak = Ops::max (windowPeak, subBlockPeak);
        if (--left < 1)
        {
            double peaks[4];
            Ops::store (peaks, subBlockPeak);
            for (int g = 0; g < Glue::numBands; ++g)
                b[g].subBlockPeak = peaks[g];
            e.closeSubBlocks();
            subBlockPeak = zero;
            windowPeak = lanes (&Glue::Band::windowPeak);
            left = e.countdown;
        }

        if (off)
        {
            env = zero;
        }
        else
        {
            // Beyond the float range the single-precision knee would turn inf - inf into NaN.
            const V newLevel = Ops::roundToFloat (Ops::min (largest, peak));
            if (const int changed = Ops::moveMask (Ops::notEqual (newLevel, level)) & 7)
            {
                double levels[4], wants[4];
                Ops::store (levels, newLevel);
                Ops::store (wants, wanted);
                for (int g = 0; g < Glue::numBands; ++g)
                    if (changed & (1 << g))
                        wants[g] = e.knee (g, (float) levels[g]);
                wants[3] = wants[2];
                levels[3] = levels[2];
                wanted = Ops::load (wants);
                level = Ops::load (levels);
            }

            // At rest with nothing wanted the envelope stays exactly 0.
            const V active = Ops::orBits (Ops::notEqual (wanted, zero), Ops::notEqual (env, zero));
            // Both candidates, then the choice: the same operations per lane as choosing the
            // coefficient first, with the compare off the envelope's path from one sample to the next.
            const V up = Ops::add (Ops::mul (attack, env), Ops::mul (attackRest, wanted));
            const V down = Ops::add (Ops::mul (release, env), Ops::mul (releaseRest, wanted));
            V next = Ops::select (Ops::greater (wanted, env), up, down);
            next = Ops::andNotBits (Ops::less (next, floor), next);
            env = Ops::select (active, next, env);
            moved = Ops::orBits (moved, Ops::notEqual (env, zero));
        }

        // -envDb * ln(10)/20, with the sign flip exact as in a scalar negation.
        double out[4];
        Ops::store (out, Ops::mul (Ops::xorBits (env, sign), toExponent));
        exponents[0][i] = out[0];
        exponents[1][i] = out[1];
        exponents[2][i] = out[2];
    }

    double values[4], peaks[4];
    Ops::store (values, env);
    Ops::store (peaks, subBlockPeak);
    for (int g = 0; g < Glue::numBands; ++g)
    {
        b[g].envDb = values[g];
        b[g].subBlockPeak = peaks[g];
    }
    e.countdown = left;

    const int movedLanes = Ops::moveMask (moved);
    for (int g = 0; g < Glue::numBands; ++g)
        resting[g] = (movedLanes & (1 << g)) == 0;
}

// A gain of exactly 1 leaves a band as it is, so a resting band is skipped; a multiply by exactly 1
// also leaves any value as it is (unless denormals were flushed on output but not on input, which
// neither the chain's guard nor the default settings do), so with every band moving all go at once.
template <class Ops>
void glueGains (Bands* bands, const double (*gains)[Glue::maxRun], const bool (&resting)[Glue::numBands],
                int numSamples) noexcept
{
    if (!resting[0] && !resting[1] && !resting[2])
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Bands holds low, lowMid, highMid, high one after another.
            double* const b = reinterpret_cast<double*> (bands + i);
            const double low = gains[0][i], mid = gains[1][i], high = gains[2][i];
            Ops::store (b, Ops::mul (Ops::load (b), Ops::set (low, low, mid, mid)));
            Ops::store (b + 4, Ops::mul (Ops::load (b + 4), Ops::set (mid, mid, high, high)));
        }
        return;
    }

    using S = typename Ops::Stereo;
    const auto scale = [] (StereoDouble& band, double gain)
    { S::store (band, S::mul (S::load (band), S::set (gain))); };
    if (!resting[0])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = gains[0][i]; gain != 1.0)
                scale (bands[i].low, gain);
    if (!resting[1])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = gains[1][i]; gain != 1.0)
            {
                scale (bands[i].lowMid, gain);
                scale (bands[i].highMid, gain);
            }
    if (!resting[2])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = gains[2][i]; gain != 1.0)
                scale (bands[i].high, gain);
}

} // namespace aurvel::kernels
