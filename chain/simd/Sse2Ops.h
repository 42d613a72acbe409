#pragma once

// Two doubles in one 128-bit register: the baseline set, which every x86-64 CPU runs.
// Included only by the files compiled for the baseline.

#include "MathTables.h"

#include <emmintrin.h>

namespace aurvel
{
namespace
{
struct Sse2Ops
{
    using V = __m128d;
    static constexpr int lanes = 2;

    static V load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, V x) noexcept { _mm_storeu_pd (p, x); }
    static V set (double x) noexcept { return _mm_set1_pd (x); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm_div_pd (a, b); }
    static V min (V a, V b) noexcept { return _mm_min_pd (a, b); }
    static V max (V a, V b) noexcept { return _mm_max_pd (a, b); }
    static V abs (V a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
    static V signOf (V a) noexcept { return _mm_and_pd (_mm_set1_pd (-0.0), a); }
    static V xorBits (V a, V b) noexcept { return _mm_xor_pd (a, b); }
    static V less (V a, V b) noexcept { return _mm_cmplt_pd (a, b); }
    static V unordered (V a, V b) noexcept { return _mm_cmpunord_pd (a, b); }
    static V select (V m, V a, V b) noexcept { return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b)); }

    static V powerOfTwo (V n) noexcept
    {
        const __m128i biased = _mm_castpd_si128 (_mm_add_pd (n, _mm_set1_pd (1023.0 + mathtables::roundingShift)));
        return _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
    }

    static void lookupPowerOfTwo (V shifted, V& head, V& tail) noexcept
    {
        const __m128i k = _mm_castpd_si128 (shifted);
        const int low = _mm_cvtsi128_si32 (k) & (mathtables::stepsPerOctave - 1);
        const int high = _mm_cvtsi128_si32 (_mm_unpackhi_epi64 (k, k)) & (mathtables::stepsPerOctave - 1);
        const __m128d a = _mm_loadu_pd (mathtables::powersOfTwo.data() + 2 * low);
        const __m128d b = _mm_loadu_pd (mathtables::powersOfTwo.data() + 2 * high);
        head = _mm_unpacklo_pd (a, b);
        tail = _mm_unpackhi_pd (a, b);
    }
};
} // namespace
} // namespace aurvel
