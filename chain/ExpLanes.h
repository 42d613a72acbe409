#pragma once

// exp of every lane of a vector, step for step as the C library computes it: x = k ln2/128 + r,
// 2^(k/128) from a table as head and tail, exp(r) - 1 by a polynomial. Valid for
// 2^-54 <= |x| < 512; the kernels leave other arguments to std::exp.

#include <cstdint>

namespace aurvel::explanes
{

constexpr double invLn2Times128 = 0x1.71547652b82fep7;
constexpr double negLn2HiOver128 = -0x1.62e42fefa0000p-8;
constexpr double negLn2LoOver128 = -0x1.cf79abc9e3b3ap-47;
constexpr double c2 = 0x1.ffffffffffdbdp-2;
constexpr double c3 = 0x1.555555555543cp-3;
constexpr double c4 = 0x1.55555cf172b91p-5;
constexpr double c5 = 0x1.1111167a4d017p-7;
constexpr double roundingShift = 0x1.8p52;
constexpr double smallestArgument = 0x1p-54;
constexpr double largestArgument = 512.0;

// For k = 0..127: table[2k] is the tail T and table[2k + 1] + (k << 45) the bits of the head H,
// with H (1 + T) = 2^(k/128) to far beyond double precision.
extern const std::uint64_t table[256];

// Ops::lookup takes x / (ln2/128) + roundingShift, whose low bits hold k, and gives the tail T
// and the scale 2^(k/128) / (1 + T).
template <class Ops> inline typename Ops::V exp (typename Ops::V x) noexcept
{
    using V = typename Ops::V;
    const V shifted = Ops::mulAdd (x, Ops::set (invLn2Times128), Ops::set (roundingShift));
    const V kd = Ops::sub (shifted, Ops::set (roundingShift));
    const V r = Ops::mulAdd (kd, Ops::set (negLn2LoOver128), Ops::mulAdd (kd, Ops::set (negLn2HiOver128), x));

    V tail, scale;
    Ops::lookup (shifted, tail, scale);

    const V r2 = Ops::mul (r, r);
    const V tmp = Ops::mulAdd (Ops::mul (r2, r2), Ops::mulAdd (r, Ops::set (c5), Ops::set (c4)),
                               Ops::mulAdd (r2, Ops::mulAdd (r, Ops::set (c3), Ops::set (c2)), Ops::add (tail, r)));
    const V result = Ops::mulAdd (scale, tmp, scale);

    // Below 2^-54, exp x is 1 + x.
    return Ops::select (Ops::less (Ops::abs (x), Ops::set (smallestArgument)), Ops::add (Ops::set (1.0), x), result);
}

} // namespace aurvel::explanes
