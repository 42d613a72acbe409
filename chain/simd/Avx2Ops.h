#pragma once

// The AVX2 set: the stages' four doubles in one 256-bit register, and the same register for the
// math. Included only by the file compiled for AVX2; no operation fuses a multiply and an add.

#include "Avx256Lanes.h"
#include "MathTables.h"
#include "StereoLaneOps.h"

#include <immintrin.h>

namespace aurvel
{
namespace
{
struct Avx2Ops : Avx256Lanes<Avx2Ops>
{
    using Stereo = StereoLaneOps<Avx2Ops>;

    // The set's own register, four lanes, for the math.
    struct Register
    {
        using V = __m256d;
        static constexpr int lanes = 4;

        static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
        static void store (double* p, V x) noexcept { _mm256_storeu_pd (p, x); }
        static V set (double x) noexcept { return _mm256_set1_pd (x); }
        static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
        static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
        static V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
        static V div (V a, V b) noexcept { return _mm256_div_pd (a, b); }
        static V min (V a, V b) noexcept { return _mm256_min_pd (a, b); }
        static V max (V a, V b) noexcept { return _mm256_max_pd (a, b); }
        static V abs (V a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
        static V signOf (V a) noexcept { return _mm256_and_pd (_mm256_set1_pd (-0.0), a); }
        static V xorBits (V a, V b) noexcept { return _mm256_xor_pd (a, b); }
        static V less (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
        static V unordered (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_UNORD_Q); }
        static V select (V m, V a, V b) noexcept { return _mm256_blendv_pd (b, a, m); }
        static bool allLanes (V m) noexcept { return _mm256_movemask_pd (m) == 15; }
        static bool noLanes (V m) noexcept { return _mm256_movemask_pd (m) == 0; }

        static V powerOfTwo (V n) noexcept
        {
            const __m256i biased =
                _mm256_castpd_si256 (_mm256_add_pd (n, _mm256_set1_pd (1023.0 + mathtables::roundingShift)));
            return _mm256_castsi256_pd (_mm256_slli_epi64 (biased, 52));
        }

        static void lookupPowerOfTwo (V shifted, V& head, V& tail) noexcept
        {
            const __m256i k = _mm256_castpd_si256 (shifted);
            const __m256i index =
                _mm256_slli_epi64 (_mm256_and_si256 (k, _mm256_set1_epi64x (mathtables::stepsPerOctave - 1)), 1);
            const double* table = mathtables::powersOfTwo.data();
            head = _mm256_i64gather_pd (table, index, 8);
            tail = _mm256_i64gather_pd (table + 1, index, 8);
        }
    };

    // Eight floats, two four-lane groups side by side, for the true-peak detector.
    struct Floats
    {
        using V = __m256;
        static constexpr int lanes = 8;

        static V loadAligned (const float* p) noexcept { return _mm256_load_ps (p); }
        static void storeAligned (float* p, V x) noexcept { _mm256_store_ps (p, x); }
        // p[0..3] in each four-lane group.
        static V repeatQuad (const float* p) noexcept
        {
            return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p));
        }
        static V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
        static V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    };
};
} // namespace
} // namespace aurvel
