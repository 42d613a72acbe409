#pragma once

// The transposed direct form II step, written once for every lane type: Ops supplies add, sub
// and mul over Ops::V, and the coefficients and state are any records with those members.

namespace aurvel
{

template <class Ops, class Coefficients, class State>
inline typename Ops::V biquadStep (const Coefficients& c, State& s, typename Ops::V x) noexcept
{
    const typename Ops::V y = Ops::add (Ops::mul (c.b0, x), s.s1);
    s.s1 = Ops::add (Ops::sub (Ops::mul (c.b1, x), Ops::mul (c.a1, y)), s.s2);
    s.s2 = Ops::sub (Ops::mul (c.b2, x), Ops::mul (c.a2, y));
    return y;
}

// The arithmetic operators of a type that has them, as the ops biquadStep wants.
template <class T> struct OperatorOps
{
    using V = T;
    static T add (T a, T b) noexcept { return a + b; }
    static T sub (T a, T b) noexcept { return a - b; }
    static T mul (T a, T b) noexcept { return a * b; }
};

} // namespace aurvel
