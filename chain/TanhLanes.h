#pragma once

// tanh of every lane of a vector, step for step as the C library computes it (tanh from
// expm1, with expm1's argument reduction and rational approximation), so that each lane
// carries the library's bits. Ops supplies the vector type and its operations; its
// mulAdd, mulSub and negMulAdd either round once or twice, to follow a library built
// with or without fused multiply-adds.

#include <cstdint>

namespace aurvel::tanhlanes
{

constexpr double invLn2 = 1.44269504088896338700e+00;
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double q1 = -3.33333333333331316428e-02;
constexpr double q2 = 1.58730158725481460165e-03;
constexpr double q3 = -7.93650757867487942473e-05;
constexpr double q4 = 4.00821782732936239552e-06;
constexpr double q5 = -2.01099218183624371326e-07;

// The smallest magnitudes whose high words pass expm1's "above 0.5 ln2" and "1.5 ln2 or more" tests.
constexpr double reductionStart = 0x1.62e43p-2;
constexpr double nearLn2End = 0x1.0a2b2p+0;

// Adding it to an integral double leaves the integer in the low bits of the result's representation.
constexpr double integerBits = 0x1.8p52;

// expm1 (a) for -2 < a <= -2^-54 and 2 <= a < 44, the arguments tanh gives it.
template <class Ops> inline typename Ops::V expm1ForTanh (typename Ops::V a) noexcept
{
    using V = typename Ops::V;
    const V one = Ops::set (1.0);

    // a = k ln2 + r: k is 0 below 0.5 ln2 and +-1 below 1.5 ln2; r is carried as hi - lo with its rounding in c.
    const V magnitude = Ops::abs (a);
    const V sign = Ops::signOf (a);
    const V rounded = Ops::truncate (Ops::add (Ops::mul (Ops::set (invLn2), a), Ops::orBits (sign, Ops::set (0.5))));
    const V k =
        Ops::andBits (Ops::greaterOrEqual (magnitude, Ops::set (reductionStart)),
                      Ops::select (Ops::less (magnitude, Ops::set (nearLn2End)), Ops::orBits (sign, one), rounded));
    const V hi = Ops::negMulAdd (k, Ops::set (ln2Hi), a);
    const V lo = Ops::mul (k, Ops::set (ln2Lo));
    const V r = Ops::sub (hi, lo);
    const V c = Ops::sub (Ops::sub (hi, r), lo);

    const V hfx = Ops::mul (Ops::set (0.5), r);
    const V hxs = Ops::mul (r, hfx);
    const V h2 = Ops::mul (hxs, hxs);
    const V h4 = Ops::mul (h2, h2);
    const V r1 = Ops::mulAdd (
        h4, Ops::mulAdd (hxs, Ops::set (q5), Ops::set (q4)),
        Ops::mulAdd (h2, Ops::mulAdd (hxs, Ops::set (q3), Ops::set (q2)), Ops::mulAdd (hxs, Ops::set (q1), one)));
    const V t = Ops::negMulAdd (r1, hfx, Ops::set (3.0));
    const V e = Ops::mul (hxs, Ops::div (Ops::sub (r1, t), Ops::negMulAdd (r, t, Ops::set (6.0))));

    const V atZero = Ops::sub (r, Ops::mulSub (r, e, hxs));

    const V ek = Ops::sub (Ops::mulSub (r, Ops::sub (e, c), c), hxs);
    const V atMinusOne = Ops::mulAdd (Ops::set (0.5), Ops::sub (r, ek), Ops::set (-0.5));
    const V eMinusR = Ops::sub (ek, r);
    const V twoToMinusK = Ops::exponentOf (Ops::sub (Ops::set (1023.0), k));
    const V farOut = Ops::sub (Ops::scale (Ops::sub (one, eMinusR), k), one);
    const V below20 = Ops::scale (Ops::sub (Ops::sub (one, twoToMinusK), eMinusR), k);
    const V from20 = Ops::scale (Ops::add (Ops::sub (r, Ops::add (ek, twoToMinusK)), one), k);

    V result = Ops::select (Ops::less (k, Ops::set (20.0)), below20, from20);
    result = Ops::select (Ops::orBits (Ops::lessOrEqual (k, Ops::set (-2.0)), Ops::greater (k, Ops::set (56.0))),
                          farOut, result);
    result = Ops::select (Ops::equal (k, Ops::set (-1.0)), atMinusOne, result);
    return Ops::select (Ops::equal (k, Ops::set (0.0)), atZero, result);
}

template <class Ops> inline typename Ops::V tanh (typename Ops::V x) noexcept
{
    using V = typename Ops::V;
    const V one = Ops::set (1.0);
    const V two = Ops::set (2.0);
    const V magnitude = Ops::abs (x);

    // From 1 on tanh|x| = 1 - 2 / (expm1 (2|x|) + 2), below it -t / (t + 2) with t = expm1 (-2|x|).
    const V fromOne = Ops::greaterOrEqual (magnitude, one);
    const V t = expm1ForTanh<Ops> (
        Ops::select (fromOne, Ops::add (magnitude, magnitude), Ops::mul (magnitude, Ops::set (-2.0))));
    const V q = Ops::div (Ops::select (fromOne, two, Ops::negate (t)), Ops::add (t, two));
    V z = Ops::select (fromOne, Ops::sub (one, q), q);
    z = Ops::select (Ops::greaterOrEqual (magnitude, Ops::set (22.0)), one, z);
    z = Ops::xorBits (z, Ops::signOf (x));

    // Below 2^-55 (zeros included) tanh x is x (1 + x).
    return Ops::select (Ops::less (magnitude, Ops::set (0x1p-55)), Ops::mul (x, Ops::add (one, x)), z);
}

} // namespace aurvel::tanhlanes
