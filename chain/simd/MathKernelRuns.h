#pragma once

// The array kernels of exp and tanh for one ops type: whole vectors, then the tail through a
// zero-padded vector, so every element gets the same steps whatever its position.

#include "MathFunctions.h"

namespace aurvel
{

template <class Ops> struct MathKernelRuns
{
    using V = typename Ops::V;

    template <V (*function) (V)> static void apply (double* values, int count) noexcept
    {
        int i = 0;
        for (; i + Ops::lanes <= count; i += Ops::lanes)
            Ops::store (values + i, function (Ops::load (values + i)));
        if (i < count)
        {
            double tail[Ops::lanes] = {};
            for (int j = 0; i + j < count; ++j)
                tail[j] = values[i + j];
            Ops::store (tail, function (Ops::load (tail)));
            for (int j = 0; i + j < count; ++j)
                values[i + j] = tail[j];
        }
    }

    static void tanh (double* values, int count) noexcept { apply<&simdmath::tanh<Ops>> (values, count); }
    static void exp (double* values, int count) noexcept { apply<&simdmath::exp<Ops>> (values, count); }
};

} // namespace aurvel
