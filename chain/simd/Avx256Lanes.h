#pragma once

// The stages' vector of four doubles as one 256-bit register, shared by the AVX2 and AVX-512 sets.
// A template over the set, so that each set's file builds its own copy with its own instruction
// set (VEX or EVEX encoded) and none is shared between them.

#include <immintrin.h>

namespace aurvel
{

template <class Set> struct Avx256Lanes
{
    using V = __m256d;
    using S = __m128d;

    static V zero() noexcept { return _mm256_setzero_pd(); }
    static V set (double x) noexcept { return _mm256_set1_pd (x); }
    // Lanes in memory order.
    static V set (double a, double b, double c, double d) noexcept { return _mm256_set_pd (d, c, b, a); }
    static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static V loadLower (const double* p) noexcept { return _mm256_castpd128_pd256 (_mm_loadu_pd (p)); }
    static void store (double* p, V x) noexcept { _mm256_storeu_pd (p, x); }
    static void storeLower (double* p, V x) noexcept { _mm_storeu_pd (p, _mm256_castpd256_pd128 (x)); }

    static V join (S lower, S upper) noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lower), upper, 1);
    }
    static S lower (V x) noexcept { return _mm256_castpd256_pd128 (x); }
    static S upper (V x) noexcept { return _mm256_extractf128_pd (x, 1); }
    static V upperLower (V a, V b) noexcept { return _mm256_permute2f128_pd (a, b, 0x21); }
    static V swapChannels (V x) noexcept { return _mm256_permute_pd (x, 5); }

    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_pd (a, b); }
    static V max (V a, V b) noexcept { return _mm256_max_pd (a, b); }
    static V min (V a, V b) noexcept { return _mm256_min_pd (a, b); }
    static V orBits (V a, V b) noexcept { return _mm256_or_pd (a, b); }
    static V xorBits (V a, V b) noexcept { return _mm256_xor_pd (a, b); }
    // The bits of b where a has none.
    static V andNotBits (V a, V b) noexcept { return _mm256_andnot_pd (a, b); }
    static V select (V mask, V a, V b) noexcept
    {
        return _mm256_or_pd (_mm256_and_pd (mask, a), _mm256_andnot_pd (mask, b));
    }
    static V notEqual (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_NEQ_UQ); }
    static V greater (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    static V less (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    static int moveMask (V x) noexcept { return _mm256_movemask_pd (x); }
    static V roundToFloat (V x) noexcept { return _mm256_cvtps_pd (_mm256_cvtpd_ps (x)); }
};

} // namespace aurvel
