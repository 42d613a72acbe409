/*
 * Wraps SSE2 intrinsics as static functions under the names the kernel templates call, so one
 * template body serves this set and the wider ones. Stage kernels such as width work on the outer
 * V, while exp and tanh work on Register; KernelsSse2.cpp passes both to kernelSetFor. Nothing
 * here keeps state. The unnamed namespace gives each including file its own copy, and no operation
 * fuses a multiply and an add, which the math needs to give the same bits in every set.
 */
#pragma once

// The baseline set, which every x86-64 CPU runs: the stages' vector of four doubles as two SSE2
// registers, the register itself for the math, and four floats for the true-peak detector.
// Included only by files compiled for the baseline.

#include "MathTables.h"
#include "StereoLaneOps.h"

#include <emmintrin.h>

namespace aurvel
{
namespace
{
struct Sse2Ops
{
    using Stereo = StereoLaneOps<Sse2Ops>;
    // Lanes 0 and 1 sit in lo, 2 and 3 in hi. Comparisons return this type too, each lane all ones
    // or all zeros.
    struct V
    {
        __m128d lo, hi;
    };
    using S = __m128d;

    static V zero() noexcept { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
    static V set (double x) noexcept { return {_mm_set1_pd (x), _mm_set1_pd (x)}; }
    // Lanes in memory order.
    static V set (double a, double b, double c, double d) noexcept { return {_mm_set_pd (b, a), _mm_set_pd (d, c)}; }
    static V load (const double* p) noexcept { return {_mm_loadu_pd (p), _mm_loadu_pd (p + 2)}; }
    // Reads two doubles only. The upper lanes are zero here but undefined in Avx256Lanes, so
    // shared kernels must not read them.
    static V loadLower (const double* p) noexcept { return {_mm_loadu_pd (p), _mm_setzero_pd()}; }
    static void store (double* p, V x) noexcept
    {
        _mm_storeu_pd (p, x.lo);
        _mm_storeu_pd (p + 2, x.hi);
    }
    static void storeLower (double* p, V x) noexcept { _mm_storeu_pd (p, x.lo); }

    static V join (S lower, S upper) noexcept { return {lower, upper}; }
    static S lower (V x) noexcept { return x.lo; }
    static S upper (V x) noexcept { return x.hi; }
    // (a2, a3, b0, b1): the last two lanes of a, then the first two of b.
    static V upperLower (V a, V b) noexcept { return {a.hi, b.lo}; }
    // (x0, x1, x2, x3) becomes (x1, x0, x3, x2). In width, left 1 and right 0.5 thus give a side
    // of 0.25 and -0.25, so one add yields both channels.
    static V swapChannels (V x) noexcept { return {_mm_shuffle_pd (x.lo, x.lo, 1), _mm_shuffle_pd (x.hi, x.hi, 1)}; }

    static V add (V a, V b) noexcept { return {_mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi)}; }
    static V sub (V a, V b) noexcept { return {_mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi)}; }
    static V mul (V a, V b) noexcept { return {_mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi)}; }
    static V div (V a, V b) noexcept { return {_mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi)}; }
    // Operand order matters: when either lane is NaN, or both are zeros, maxpd and minpd return b.
    static V max (V a, V b) noexcept { return {_mm_max_pd (a.lo, b.lo), _mm_max_pd (a.hi, b.hi)}; }
    static V min (V a, V b) noexcept { return {_mm_min_pd (a.lo, b.lo), _mm_min_pd (a.hi, b.hi)}; }
    static V orBits (V a, V b) noexcept { return {_mm_or_pd (a.lo, b.lo), _mm_or_pd (a.hi, b.hi)}; }
    static V xorBits (V a, V b) noexcept { return {_mm_xor_pd (a.lo, b.lo), _mm_xor_pd (a.hi, b.hi)}; }
    // The bits of b where a has none.
    static V andNotBits (V a, V b) noexcept { return {_mm_andnot_pd (a.lo, b.lo), _mm_andnot_pd (a.hi, b.hi)}; }
    // Works bit by bit, so each mask lane must be all ones or all zeros; anything else would mix
    // the bits of a and b.
    static V select (V mask, V a, V b) noexcept
    {
        return {_mm_or_pd (_mm_and_pd (mask.lo, a.lo), _mm_andnot_pd (mask.lo, b.lo)),
                _mm_or_pd (_mm_and_pd (mask.hi, a.hi), _mm_andnot_pd (mask.hi, b.hi))};
    }
    // True when either lane is NaN, whereas greater and less are then false.
    static V notEqual (V a, V b) noexcept { return {_mm_cmpneq_pd (a.lo, b.lo), _mm_cmpneq_pd (a.hi, b.hi)}; }
    static V greater (V a, V b) noexcept { return {_mm_cmpgt_pd (a.lo, b.lo), _mm_cmpgt_pd (a.hi, b.hi)}; }
    static V less (V a, V b) noexcept { return {_mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi)}; }
    // Bit i is the sign of lane i: a mask set in lanes 0 and 3 gives 1 | (2 << 2) = 9.
    static int moveMask (V x) noexcept { return _mm_movemask_pd (x.lo) | (_mm_movemask_pd (x.hi) << 2); }
    static V roundToFloat (V x) noexcept
    {
        return {_mm_cvtps_pd (_mm_cvtpd_ps (x.lo)), _mm_cvtps_pd (_mm_cvtpd_ps (x.hi))};
    }

    // The set's own register, two lanes, for the math.
    struct Register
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
        // -0.0 is the sign bit alone, so andnot clears just that bit.
        static V abs (V a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
        static V signOf (V a) noexcept { return _mm_and_pd (_mm_set1_pd (-0.0), a); }
        static V xorBits (V a, V b) noexcept { return _mm_xor_pd (a, b); }
        static V less (V a, V b) noexcept { return _mm_cmplt_pd (a, b); }
        // With the same value twice this marks exactly the NaN lanes, which is how exp and tanh
        // find them.
        static V unordered (V a, V b) noexcept { return _mm_cmpunord_pd (a, b); }
        static V select (V m, V a, V b) noexcept { return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b)); }
        // Looks at sign bits only, so m must be a comparison mask.
        static bool allLanes (V m) noexcept { return _mm_movemask_pd (m) == 3; }
        static bool noLanes (V m) noexcept { return _mm_movemask_pd (m) == 0; }

        // n must be integral and from -1022 to 1023; exp splits its exponent in two to stay within
        // that.
        static V powerOfTwo (V n) noexcept
        {
            // The sum leaves n + 1023 in the low bits, and the shift moves it into the exponent
            // field: n = 3 gives 1026, which reads back as 8.
            const __m128i biased = _mm_castpd_si128 (_mm_add_pd (n, _mm_set1_pd (1023.0 + mathtables::roundingShift)));
            return _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
        }

        // Needs shifted as it was before roundingShift is taken off again, since only then do its
        // low bits hold k. The mask wraps negative k too: 130 gives entry 2, and -1 gives 127.
        static void lookupPowerOfTwo (V shifted, V& head, V& tail) noexcept
        {
            const __m128i k = _mm_castpd_si128 (shifted);
            const int low = _mm_cvtsi128_si32 (k) & (mathtables::stepsPerOctave - 1);
            // The extraction reads only the lowest 32 bits, so the upper lane is first moved down.
            const int high = _mm_cvtsi128_si32 (_mm_unpackhi_epi64 (k, k)) & (mathtables::stepsPerOctave - 1);
            // Head and tail are neighbours in the table, so one load per lane fetches both, and
            // the unpacks regroup them by kind.
            const __m128d a = _mm_loadu_pd (mathtables::powersOfTwo.data() + 2 * low);
            const __m128d b = _mm_loadu_pd (mathtables::powersOfTwo.data() + 2 * high);
            head = _mm_unpacklo_pd (a, b);
            tail = _mm_unpackhi_pd (a, b);
        }
    };

    // Four floats in one register, for the true-peak detector.
    struct Floats
    {
        using V = __m128;
        static constexpr int lanes = 4;

        static V load (const float* p) noexcept { return _mm_loadu_ps (p); }
        // One four-lane group fills this register, so repeating is a plain load.
        static V repeatQuad (const float* p) noexcept { return _mm_loadu_ps (p); }
        // p must be 16-byte aligned, as for storeAligned; a misaligned address can fault.
        static V loadAligned (const float* p) noexcept { return _mm_load_ps (p); }
        static void storeAligned (float* p, V x) noexcept { _mm_store_ps (p, x); }
        static V set (float x) noexcept { return _mm_set1_ps (x); }
        // All bits but the sign. Read as floats these lanes are NaNs, so use it only in bitwise
        // operations.
        static V magnitudeMask() noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)); }
        static V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
        static V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
        static V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
        static V max (V a, V b) noexcept { return _mm_max_ps (a, b); }
        static V min (V a, V b) noexcept { return _mm_min_ps (a, b); }
        static V less (V a, V b) noexcept { return _mm_cmplt_ps (a, b); }
        static V orBits (V a, V b) noexcept { return _mm_or_ps (a, b); }
        static V andBits (V a, V b) noexcept { return _mm_and_ps (a, b); }
        // The bits of b where a has none.
        static V andNotBits (V a, V b) noexcept { return _mm_andnot_ps (a, b); }
        static V xorBits (V a, V b) noexcept { return _mm_xor_ps (a, b); }
        // Bit i is the sign of lane i, so a mask set in lanes 0 and 2 gives 5.
        static int signMask (V x) noexcept { return _mm_movemask_ps (x); }
        static float first (V x) noexcept { return _mm_cvtss_f32 (x); }
        // (x0, x0, x1, x2) and (x0, x0, x0, x1): the lanes one and two places on, the first repeated.
        static V oneLaneOn (V x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 1, 0, 0)); }
        static V twoLanesOn (V x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 0, 0, 0)); }
        static V lastInEvery (V x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 3, 3)); }
        // (x2, x3, x0, x1) and (x1, x0, x3, x2), for sums and maxima across the lanes.
        static V halvesSwapped (V x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 0, 3, 2)); }
        static V neighboursSwapped (V x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1)); }
        // Works in place on the four as rows: afterwards a holds the first lane of each, b the
        // second, and so on.
        static void transpose (V& a, V& b, V& c, V& d) noexcept { _MM_TRANSPOSE4_PS (a, b, c, d); }
    };
};
} // namespace
} // namespace aurvel
