#pragma once

// exp and tanh of every lane, written once over an ops type: the per-sample versions and every
// vector set instantiate these same steps, with no fused multiply-add anywhere, so each lane
// carries the same bits whatever the instruction set, compiler or platform.
//
// Accuracy against long double, over dense sweeps and the edge cases (tests/chain/ExactMathTest):
// exp within 1 ulp, subnormal results and overflow to inf included; tanh within 1 ulp.

#include "MathTables.h"

namespace aurvel::simdmath
{

// x = kd ln2/128 + r; head + rest is exp (x) / 2^floor (kd / 128), with head from the table.
template <class Ops>
inline void reducedExp (typename Ops::V x, typename Ops::V& head, typename Ops::V& rest, typename Ops::V& kd) noexcept
{
    using V = typename Ops::V;
    namespace t = mathtables;
    const V shifted = Ops::add (Ops::mul (x, Ops::set (t::inverseStep)), Ops::set (t::roundingShift));
    kd = Ops::sub (shifted, Ops::set (t::roundingShift));
    const V r = Ops::sub (Ops::sub (x, Ops::mul (kd, Ops::set (t::stepHigh))), Ops::mul (kd, Ops::set (t::stepLow)));

    V tail;
    Ops::lookupPowerOfTwo (shifted, head, tail);

    // exp (r) - 1 by its Taylor series: past r^5 the terms stay below 2^-60 for |r| <= ln2/256.
    const V p = Ops::add (
        r,
        Ops::mul (Ops::mul (r, r),
                  Ops::add (Ops::set (0.5),
                            Ops::mul (r, Ops::add (Ops::set (1.0 / 6.0),
                                                   Ops::mul (r, Ops::add (Ops::set (1.0 / 24.0),
                                                                          Ops::mul (r, Ops::set (1.0 / 120.0)))))))));
    rest = Ops::add (tail, Ops::mul (head, p));
}

// floor (v / 2^n) for integral v, |v| < 2^40, by rounding v / 2^n a little below the middle.
template <class Ops> inline typename Ops::V floorDivided (typename Ops::V v, double divisor) noexcept
{
    using V = typename Ops::V;
    const V q = Ops::mul (Ops::sub (v, Ops::set (0.5 * divisor - 0.5)), Ops::set (1.0 / divisor));
    return Ops::sub (Ops::add (q, Ops::set (mathtables::roundingShift)), Ops::set (mathtables::roundingShift));
}

template <class Ops> inline typename Ops::V exp (typename Ops::V x) noexcept
{
    using V = typename Ops::V;
    // Beyond these every result is inf or 0 anyway; a NaN comes back as itself at the end.
    const V clamped = Ops::min (Ops::max (x, Ops::set (-760.0)), Ops::set (720.0));
    V head, rest, kd;
    reducedExp<Ops> (clamped, head, rest, kd);

    // 2^e in two factors, so that results down in the subnormals are rounded once, and up to inf.
    const V e = floorDivided<Ops> (kd, mathtables::stepsPerOctave);
    const V e1 = floorDivided<Ops> (e, 2.0);
    const V e2 = Ops::sub (e, e1);
    const V result = Ops::mul (Ops::mul (Ops::add (head, rest), Ops::powerOfTwo (e1)), Ops::powerOfTwo (e2));
    return Ops::select (Ops::unordered (x, x), Ops::add (x, x), result);
}

// tanh |x| below 0.55: the series, x + x^3 (a_1 + x^2 (a_2 + ...)).
template <class Ops> inline typename Ops::V tanhNear (typename Ops::V a) noexcept
{
    using V = typename Ops::V;
    namespace t = mathtables;
    const V s = Ops::mul (a, a);
    V series = Ops::set (t::tanhSeries[t::tanhTerms]);
    for (int k = t::tanhTerms - 1; k >= 1; --k)
        series = Ops::add (Ops::set (t::tanhSeries[(std::size_t) k]), Ops::mul (s, series));
    return Ops::add (a, Ops::mul (a, Ops::mul (s, series)));
}

// tanh |x| from 0.55 on: 1 - 2 / (e^2a + 1), with e^2a + 1 carried in two parts; at 20 tanh is 1 in double.
template <class Ops> inline typename Ops::V tanhFar (typename Ops::V a) noexcept
{
    using V = typename Ops::V;
    namespace t = mathtables;
    const V limited = Ops::min (a, Ops::set (20.0));
    V head, rest, kd;
    reducedExp<Ops> (Ops::add (limited, limited), head, rest, kd);
    const V scale = Ops::powerOfTwo (floorDivided<Ops> (kd, t::stepsPerOctave));
    const V high = Ops::mul (head, scale);
    const V low = Ops::mul (rest, scale);
    const V e2a = Ops::add (high, low);
    const V e2aLow = Ops::add (Ops::sub (high, e2a), low);
    const V sum = Ops::add (e2a, Ops::set (1.0));
    const V sumLow = Ops::add (Ops::add (Ops::sub (e2a, sum), Ops::set (1.0)), e2aLow);
    const V q = Ops::div (Ops::set (2.0), sum);
    // 2 / (sum + sumLow) is q (1 - sumLow / sum), and 1 / sum is q / 2.
    return Ops::sub (Ops::set (1.0), Ops::sub (q, Ops::mul (Ops::mul (q, Ops::set (0.5)), Ops::mul (q, sumLow))));
}

template <class Ops> inline typename Ops::V tanh (typename Ops::V x) noexcept
{
    using V = typename Ops::V;
    const V a = Ops::abs (x);

    // A vector wholly on one side of 0.55 takes that side's formula alone: the same bits, half the work.
    const V near = Ops::less (a, Ops::set (0.55));
    V magnitude;
    if (Ops::allLanes (near))
        magnitude = tanhNear<Ops> (a);
    else if (Ops::noLanes (near))
        magnitude = tanhFar<Ops> (a);
    else
        magnitude = Ops::select (near, tanhNear<Ops> (a), tanhFar<Ops> (a));
    const V result = Ops::xorBits (magnitude, Ops::signOf (x));
    return Ops::select (Ops::unordered (x, x), Ops::add (x, x), result);
}

} // namespace aurvel::simdmath
