#pragma once

// The tone EQ's active bands over a run in place, their recursions overlapped: two bands side by
// side in each vector, each band a sample behind the one before it, so every input is an output
// of the step before, carried in registers. Each lane runs the biquad step of a band alone.

#include "BiquadStep.h"
#include "StereoBiquad.h"

namespace aurvel::kernels
{

namespace toneeq
{
template <class Ops> struct PairCoefficients
{
    typename Ops::V b0, b1, b2, a1, a2;
};

template <class Ops> struct PairState
{
    typename Ops::V s1, s2;
};

template <class Ops> struct Section
{
    typename Ops::Stereo::V b0, b1, b2, a1, a2;

    explicit Section (const StereoCoefficients& c) noexcept
    {
        using S = typename Ops::Stereo;
        b0 = S::load (c.b0);
        b1 = S::load (c.b1);
        b2 = S::load (c.b2);
        a1 = S::load (c.a1);
        a2 = S::load (c.a2);
    }
};

template <class Ops>
PairCoefficients<Ops> pairOf (const StereoCoefficients& first, const StereoCoefficients& second) noexcept
{
    using S = typename Ops::Stereo;
    const auto both = [] (const StereoDouble& x, const StereoDouble& y)
    { return Ops::join (S::load (x), S::load (y)); };
    return {both (first.b0, second.b0), both (first.b1, second.b1), both (first.b2, second.b2),
            both (first.a1, second.a1), both (first.a2, second.a2)};
}

// One band alone over the run.
template <class Ops>
void runAlone (const StereoCoefficients& coefficients, StereoBiquadState& state, StereoDouble* x,
               int numSamples) noexcept
{
    using S = typename Ops::Stereo;
    const Section<Ops> c (coefficients);
    struct
    {
        typename S::V s1, s2;
    } s{S::load (state.s1), S::load (state.s2)};
    for (int i = 0; i < numSamples; ++i)
        S::store (x[i], biquadStep<S> (c, s, S::load (x[i])));
    S::store (state.s1, s.s1);
    S::store (state.s2, s.s2);
}

// Two bands: the first alone on the first sample, then both, then the second alone on the last.
template <class Ops>
void runPair (const StereoCoefficients& first, StereoBiquadState& firstState, const StereoCoefficients& second,
              StereoBiquadState& secondState, StereoDouble* x, int numSamples) noexcept
{
    using S = typename Ops::Stereo;
    using SV = typename S::V;
    struct Lone
    {
        SV s1, s2;
    };
    Lone s{S::load (firstState.s1), S::load (firstState.s2)};
    Lone t{S::load (secondState.s1), S::load (secondState.s2)};

    SV previous = biquadStep<S> (Section<Ops> (first), s, S::load (x[0]));
    if (numSamples > 1)
    {
        const PairCoefficients<Ops> c = pairOf<Ops> (first, second);
        PairState<Ops> both{Ops::join (s.s1, t.s1), Ops::join (s.s2, t.s2)};
        for (int i = 1; i < numSamples; ++i)
        {
            const typename Ops::V y = biquadStep<Ops> (c, both, Ops::join (S::load (x[i]), previous));
            S::store (x[i - 1], Ops::upper (y));
            previous = Ops::lower (y);
        }
        s = {Ops::lower (both.s1), Ops::lower (both.s2)};
        t = {Ops::upper (both.s1), Ops::upper (both.s2)};
    }
    S::store (x[numSamples - 1], biquadStep<S> (Section<Ops> (second), t, previous));

    S::store (firstState.s1, s.s1);
    S::store (firstState.s2, s.s2);
    S::store (secondState.s1, t.s1);
    S::store (secondState.s2, t.s2);
}

// Three to five bands, band k on sample i - k in step i: bands 0 and 1 share a vector, bands 2 and 3
// another, band 4 (or band 2 of three) goes alone. The first and last steps, where some bands have no
// sample, go band by band. Needs a run of at least as many samples as bands.
template <class Ops>
void runSkewed (const StereoCoefficients* const* c, StereoBiquadState* const* state, int bands, StereoDouble* x,
                int numSamples) noexcept
{
    using V = typename Ops::V;
    using S = typename Ops::Stereo;
    using SV = typename S::V;
    struct Lone
    {
        SV s1, s2;
    };
    Lone s[5];
    for (int k = 0; k < bands; ++k)
        s[k] = {S::load (state[k]->s1), S::load (state[k]->s2)};
    const auto step = [&] (int k, SV in) { return biquadStep<S> (Section<Ops> (*c[k]), s[k], in); };

    // Steps 0 .. bands - 2: band k on sample i - k while it has one.
    SV early[4][4];
    for (int i = 0; i < bands - 1; ++i)
        for (int k = 0; k <= i; ++k)
            early[k][i - k] = step (k, k == 0 ? S::load (x[i - k]) : early[k - 1][i - k]);

    const PairCoefficients<Ops> first = pairOf<Ops> (*c[0], *c[1]);
    PairState<Ops> firstState{Ops::join (s[0].s1, s[1].s1), Ops::join (s[0].s2, s[1].s2)};
    PairCoefficients<Ops> second{};
    PairState<Ops> secondState{Ops::zero(), Ops::zero()};
    if (bands >= 4)
    {
        second = pairOf<Ops> (*c[2], *c[3]);
        secondState = {Ops::join (s[2].s1, s[3].s1), Ops::join (s[2].s2, s[3].s2)};
    }
    V a = Ops::join (early[0][bands - 2], early[1][bands - 3]);
    V b = bands == 5 ? Ops::join (early[2][1], early[3][0]) : bands == 4 ? Ops::join (early[2][0], early[2][0]) : a;

    for (int i = bands - 1; i < numSamples; ++i)
    {
        const V nextA = biquadStep<Ops> (first, firstState, Ops::join (S::load (x[i]), Ops::lower (a)));
        if (bands == 3)
        {
            S::store (x[i - 2], step (2, Ops::upper (a)));
        }
        else
        {
            const V nextB = biquadStep<Ops> (second, secondState, Ops::upperLower (a, b));
            if (bands == 4)
                S::store (x[i - 3], Ops::upper (nextB));
            else
                S::store (x[i - 4], step (4, Ops::upper (b)));
            b = nextB;
        }
        a = nextA;
    }

    s[0] = {Ops::lower (firstState.s1), Ops::lower (firstState.s2)};
    s[1] = {Ops::upper (firstState.s1), Ops::upper (firstState.s2)};
    if (bands >= 4)
    {
        s[2] = {Ops::lower (secondState.s1), Ops::lower (secondState.s2)};
        s[3] = {Ops::upper (secondState.s1), Ops::upper (secondState.s2)};
    }

    // The last steps, band by band: band k still owes its last k samples, and their inputs are the
    // carried outputs of band k - 1 followed by what band k - 1 finishes here.
    const int n = numSamples;
    SV late[5][4];
    late[1][0] = step (1, Ops::lower (a));
    const SV carried[5] = {S::zero(), S::zero(), Ops::upper (a), Ops::lower (b), Ops::upper (b)};
    for (int k = 2; k < bands; ++k)
        for (int j = 0; j < k; ++j)
            late[k][j] = step (k, j == 0 ? carried[k] : late[k - 1][j - 1]);
    for (int j = 0; j < bands - 1; ++j)
        S::store (x[n - (bands - 1) + j], late[bands - 1][j]);

    for (int k = 0; k < bands; ++k)
    {
        S::store (state[k]->s1, s[k].s1);
        S::store (state[k]->s2, s[k].s2);
    }
}
} // namespace toneeq

template <class Ops>
void toneEq (const StereoCoefficients* const* c, StereoBiquadState* const* state, int bands, StereoDouble* x,
             int numSamples) noexcept
{
    using namespace toneeq;
    if (numSamples <= 0)
        return;

    // With three bands the pair and the lone band side by side gain less than the skew costs.
    if (bands >= 4 && numSamples >= bands)
    {
        runSkewed<Ops> (c, state, bands, x, numSamples);
        return;
    }

    int k = 0;
    for (; k + 1 < bands; k += 2)
        runPair<Ops> (*c[k], *state[k], *c[k + 1], *state[k + 1], x, numSamples);
    if (k < bands)
        runAlone<Ops> (*c[k], *state[k], x, numSamples);
}

} // namespace aurvel::kernels
