#pragma once

// The AVX-512 set (F, DQ, BW, VL): the stages' four doubles in one 256-bit register, EVEX encoded,
// and a 512-bit register of eight for the math. Included only by the file compiled for AVX-512;
// no operation fuses a multiply and an add.

#include "Avx256Lanes.h"
#include "MathTables.h"
#include "StereoLaneOps.h"

#include <immintrin.h>

namespace aurvel
{
namespace
{
struct Avx512Ops : Avx256Lanes<Avx512Ops>
{
    using Stereo = StereoLaneOps<Avx512Ops>;

    // The set's own register, eight lanes, for the math.
    struct Register
    {
        using V = __m512d;
        static constexpr int lanes = 8;

        static V load (const double* p) noexcept { return _mm512_loadu_pd (p); }
        static void store (double* p, V x) noexcept { _mm512_storeu_pd (p, x); }
        static V set (double x) noexcept { return _mm512_set1_pd (x); }
        static V add (V a, V b) noexcept { return _mm512_add_pd (a, b); }
        static V sub (V a, V b) noexcept { return _mm512_sub_pd (a, b); }
        static V mul (V a, V b) noexcept { return _mm512_mul_pd (a, b); }
        static V div (V a, V b) noexcept { return _mm512_div_pd (a, b); }
        static V min (V a, V b) noexcept { return _mm512_min_pd (a, b); }
        static V max (V a, V b) noexcept { return _mm512_max_pd (a, b); }
        static V abs (V a) noexcept { return _mm512_andnot_pd (_mm512_set1_pd (-0.0), a); }
        static V signOf (V a) noexcept { return _mm512_and_pd (_mm512_set1_pd (-0.0), a); }
        static V xorBits (V a, V b) noexcept { return _mm512_xor_pd (a, b); }

        // Masks as full lanes of ones or zeros, so the shared code treats them as values.
        static V maskToLanes (__mmask8 m) noexcept { return _mm512_castsi512_pd (_mm512_movm_epi64 (m)); }
        static V less (V a, V b) noexcept { return maskToLanes (_mm512_cmp_pd_mask (a, b, _CMP_LT_OQ)); }
        static V unordered (V a, V b) noexcept { return maskToLanes (_mm512_cmp_pd_mask (a, b, _CMP_UNORD_Q)); }
        static V select (V m, V a, V b) noexcept
        {
            return _mm512_mask_blend_pd (_mm512_movepi64_mask (_mm512_castpd_si512 (m)), b, a);
        }
        static bool allLanes (V m) noexcept { return _mm512_movepi64_mask (_mm512_castpd_si512 (m)) == 0xff; }
        static bool noLanes (V m) noexcept { return _mm512_movepi64_mask (_mm512_castpd_si512 (m)) == 0; }

        static V powerOfTwo (V n) noexcept
        {
            const __m512i biased =
                _mm512_castpd_si512 (_mm512_add_pd (n, _mm512_set1_pd (1023.0 + mathtables::roundingShift)));
            return _mm512_castsi512_pd (_mm512_slli_epi64 (biased, 52));
        }

        static void lookupPowerOfTwo (V shifted, V& head, V& tail) noexcept
        {
            const __m512i k = _mm512_castpd_si512 (shifted);
            const __m512i index =
                _mm512_slli_epi64 (_mm512_and_si512 (k, _mm512_set1_epi64 (mathtables::stepsPerOctave - 1)), 1);
            const double* table = mathtables::powersOfTwo.data();
            head = _mm512_i64gather_pd (index, table, 8);
            tail = _mm512_i64gather_pd (index, table + 1, 8);
        }
    };

    // Sixteen floats, four four-lane groups side by side, for the true-peak detector.
    struct Floats
    {
        using V = __m512;
        static constexpr int lanes = 16;

        static V loadAligned (const float* p) noexcept { return _mm512_load_ps (p); }
        static void storeAligned (float* p, V x) noexcept { _mm512_store_ps (p, x); }
        // p[0..3] in each four-lane group.
        static V repeatQuad (const float* p) noexcept { return _mm512_broadcast_f32x4 (_mm_loadu_ps (p)); }
        static V add (V a, V b) noexcept { return _mm512_add_ps (a, b); }
        static V mul (V a, V b) noexcept { return _mm512_mul_ps (a, b); }
    };
};
} // namespace
} // namespace aurvel
