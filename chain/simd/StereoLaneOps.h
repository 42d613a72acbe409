#pragma once

// One stereo sample in an SSE2 register, the ops a kernel set uses for a section or band that
// runs alone. A template over the set it belongs to, so that each set's file builds its own copy
// with its own instruction set and none is shared between them.

#include "StereoDouble.h"

#include <emmintrin.h>

namespace aurvel
{

template <class KernelSet> struct StereoLaneOps
{
    using V = __m128d;
    static V zero() noexcept { return _mm_setzero_pd(); }
    static V set (double x) noexcept { return _mm_set1_pd (x); }
    static V load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static V load (const StereoDouble& x) noexcept { return _mm_loadu_pd (reinterpret_cast<const double*> (&x)); }
    static void store (double* p, V x) noexcept { _mm_storeu_pd (p, x); }
    static void store (StereoDouble& to, V x) noexcept { _mm_storeu_pd (reinterpret_cast<double*> (&to), x); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_pd (a, b); }
};

} // namespace aurvel
