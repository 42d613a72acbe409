#pragma once

// The band split as data: each step runs two sections side by side (the last one alone), taking
// its inputs from and leaving its outputs in the sample's slots, and one loop runs the steps.
// The steps go in two passes over the run, so each pass's states stay in registers.

#include "BandSplit.h"
#include "BiquadStep.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace aurvel::kernels
{

namespace bandsplit
{
// A sample's slots: its four bands (which carry the intermediate signals until a band is done) and the input.
enum Slot
{
    low,
    lowMid,
    highMid,
    high,
    input,
    none
};

struct Step
{
    int first, second; // designs; second is -1 for a section alone
    Slot firstIn, secondIn, firstOut, secondOut;
};

using D = BandSplit;

// The 120 Hz split, its low side through the low band's all-passes, its high side (the rest,
// waiting in high) through the 4 kHz low-pass (the middle, waiting in highMid).
constexpr Step firstPass[] = {
    {D::lowPass120, D::highPass120, input, input, low, high},
    {D::lowPass120, D::highPass120, low, high, low, high},
    {D::allPass4k, D::lowPass4k, low, high, low, highMid},
    {D::allPass1k, D::lowPass4k, low, highMid, low, highMid},
};

// The 4 kHz high-pass of the rest and the 1 kHz low-pass of the middle, then the high band's
// 1 kHz all-pass beside the middle's 1 kHz high-pass, whose second section runs alone.
constexpr Step secondPass[] = {
    {D::highPass4k, D::lowPass1k, high, highMid, high, lowMid},
    {D::highPass4k, D::lowPass1k, high, lowMid, high, lowMid},
    {D::allPass1k, D::highPass1k, high, highMid, high, highMid},
    {D::highPass1k, -1, highMid, none, highMid, none},
};

static_assert (std::size (firstPass) + std::size (secondPass) == BandSplit::numSteps);

template <const auto& pass> constexpr bool readsBeforeWriting (Slot slot) noexcept
{
    for (const Step& s : pass)
    {
        if (s.firstIn == slot || s.secondIn == slot)
            return true;
        if (s.firstOut == slot || s.secondOut == slot)
            return false;
    }
    return false;
}

template <const auto& pass> constexpr bool writes (Slot slot) noexcept
{
    for (const Step& s : pass)
        if (s.firstOut == slot || s.secondOut == slot)
            return true;
    return false;
}

template <class F> inline void forEachSlot (F&& f) noexcept
{
    f (std::integral_constant<Slot, low>());
    f (std::integral_constant<Slot, lowMid>());
    f (std::integral_constant<Slot, highMid>());
    f (std::integral_constant<Slot, high>());
    f (std::integral_constant<Slot, input>());
}

template <class Ops, const auto& pass, int stateOffset, std::size_t... k>
void runPass (const BandSplit::Sections& sections, BandSplit::States& states, const StereoDouble* in, Bands* out,
              int numSamples, std::index_sequence<k...>) noexcept
{
    using V = typename Ops::V;
    using S = typename Ops::Stereo;
    using SV = typename S::V;
    struct Pair
    {
        V b0, b1, b2, a1, a2;
    };
    struct PairState
    {
        V s1, s2;
    };
    struct Alone
    {
        SV b0, b1, b2, a1, a2;
    };
    struct AloneState
    {
        SV s1, s2;
    };
    constexpr int count = (int) sizeof...(k);
    Pair pairs[count];
    PairState pairStates[count];
    Alone alone[count];
    AloneState aloneStates[count];

    const auto setUp = [&] (auto index)
    {
        constexpr int j = decltype (index)::value;
        constexpr Step step = pass[j];
        const StereoCoefficients& c = sections[step.first];
        StereoBiquadState (&s)[2] = states[stateOffset + j];
        if constexpr (step.second < 0)
        {
            alone[j] = {S::load (c.b0), S::load (c.b1), S::load (c.b2), S::load (c.a1), S::load (c.a2)};
            aloneStates[j] = {S::load (s[0].s1), S::load (s[0].s2)};
        }
        else
        {
            const StereoCoefficients& d = sections[step.second];
            const auto both = [] (const StereoDouble& x, const StereoDouble& y)
            { return Ops::join (S::load (x), S::load (y)); };
            pairs[j] = {both (c.b0, d.b0), both (c.b1, d.b1), both (c.b2, d.b2), both (c.a1, d.a1), both (c.a2, d.a2)};
            pairStates[j] = {both (s[0].s1, s[1].s1), both (s[0].s2, s[1].s2)};
        }
    };
    (setUp (std::integral_constant<std::size_t, k>()), ...);

    for (int i = 0; i < numSamples; ++i)
    {
        SV slots[none];
        double* const bands = reinterpret_cast<double*> (out + i);
        const auto load = [&] (auto slot)
        {
            if constexpr (slot.value == input && readsBeforeWriting<pass> (input))
                slots[input] = S::load (in[i]);
            else if constexpr (slot.value != input && readsBeforeWriting<pass> (slot.value))
                slots[slot.value] = S::load (bands + 2 * slot.value);
        };
        forEachSlot (load);

        const auto run = [&] (auto index)
        {
            constexpr Step step = pass[decltype (index)::value];
            constexpr int j = decltype (index)::value;
            if constexpr (step.second < 0)
            {
                slots[step.firstOut] = biquadStep<S> (alone[j], aloneStates[j], slots[step.firstIn]);
            }
            else
            {
                const V y =
                    biquadStep<Ops> (pairs[j], pairStates[j], Ops::join (slots[step.firstIn], slots[step.secondIn]));
                slots[step.firstOut] = Ops::lower (y);
                slots[step.secondOut] = Ops::upper (y);
            }
        };
        (run (std::integral_constant<std::size_t, k>()), ...);

        const auto store = [&] (auto slot)
        {
            if constexpr (slot.value != input && writes<pass> (slot.value))
                S::store (bands + 2 * slot.value, slots[slot.value]);
        };
        forEachSlot (store);
    }

    const auto putBack = [&] (auto index)
    {
        constexpr int j = decltype (index)::value;
        constexpr Step step = pass[j];
        StereoBiquadState (&s)[2] = states[stateOffset + j];
        if constexpr (step.second < 0)
        {
            S::store (s[0].s1, aloneStates[j].s1);
            S::store (s[0].s2, aloneStates[j].s2);
        }
        else
        {
            S::store (s[0].s1, Ops::lower (pairStates[j].s1));
            S::store (s[0].s2, Ops::lower (pairStates[j].s2));
            S::store (s[1].s1, Ops::upper (pairStates[j].s1));
            S::store (s[1].s2, Ops::upper (pairStates[j].s2));
        }
    };
    (putBack (std::integral_constant<std::size_t, k>()), ...);
}
} // namespace bandsplit

template <class Ops>
void bandSplit (const BandSplit::Sections& sections, BandSplit::States& states, const StereoDouble* in, Bands* out,
                int numSamples) noexcept
{
    using namespace bandsplit;
    constexpr std::size_t firstCount = std::size (firstPass);
    runPass<Ops, firstPass, 0> (sections, states, in, out, numSamples, std::make_index_sequence<firstCount>());
    runPass<Ops, secondPass, (int) firstCount> (sections, states, in, out, numSamples,
                                                std::make_index_sequence<std::size (secondPass)>());
}

} // namespace aurvel::kernels
