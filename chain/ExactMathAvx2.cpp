// The four-lane tanh and exp kernels. This file alone is compiled for AVX2 and FMA, so
// nothing in it may run before the CPU is known to have both, and nothing in it may be
// an inline function that other files also instantiate.

#include "ExpLanes.h"
#include "TanhLanes.h"

#include <immintrin.h>

namespace aurvel
{
namespace
{
// Fused: each mulAdd, mulSub and negMulAdd rounds once, as in the library's FMA build.
template <bool fused> struct Avx2Ops
{
    using V = __m256d;

    static V set (double x) noexcept { return _mm256_set1_pd (x); }
    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_pd (a, b); }

    static V mulAdd (V a, V b, V c) noexcept
    {
        // Rounding once or twice can change the result: with a = b = 1 + 2^-30 and c = -(1 +
        // 2^-29), a single rounding gives 2^-60, while rounding the product first gives 0.
        return fused ? _mm256_fmadd_pd (a, b, c) : _mm256_add_pd (_mm256_mul_pd (a, b), c);
    }

    static V mulSub (V a, V b, V c) noexcept
    {
        return fused ? _mm256_fmsub_pd (a, b, c) : _mm256_sub_pd (_mm256_mul_pd (a, b), c);
    }

    static V negMulAdd (V a, V b, V c) noexcept
    {
        return fused ? _mm256_fnmadd_pd (a, b, c) : _mm256_sub_pd (c, _mm256_mul_pd (a, b));
    }

    static V abs (V a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
    static V negate (V a) noexcept { return _mm256_xor_pd (a, _mm256_set1_pd (-0.0)); }
    static V signOf (V a) noexcept { return _mm256_and_pd (a, _mm256_set1_pd (-0.0)); }
    static V orBits (V a, V b) noexcept { return _mm256_or_pd (a, b); }
    static V andBits (V a, V b) noexcept { return _mm256_and_pd (a, b); }
    static V xorBits (V a, V b) noexcept { return _mm256_xor_pd (a, b); }
    // The ordered comparisons here yield an all-zero mask for a NaN lane, so select then takes its
    // second choice.
    static V less (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    static V lessOrEqual (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    static V greater (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    static V greaterOrEqual (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
    static V equal (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_EQ_OQ); }
    // blendv takes its second operand where the mask's top bit is set, hence the swapped order. It
    // looks at that bit alone, so a mask must come from a comparison or carry its meaning in the
    // sign.
    static V select (V mask, V a, V b) noexcept { return _mm256_blendv_pd (b, a, mask); }
    static V truncate (V a) noexcept { return _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (a)); }

    static V scale (V y, V k) noexcept
    {
        // The sum holds k in its low bits, and the shift by 52 moves them up to the exponent field
        // while the rest falls off the top.
        const __m256i shift =
            _mm256_slli_epi64 (_mm256_castpd_si256 (_mm256_add_pd (k, _mm256_set1_pd (tanhlanes::integerBits))), 52);
        return _mm256_castsi256_pd (_mm256_add_epi64 (_mm256_castpd_si256 (y), shift));
    }

    static V exponentOf (V biased) noexcept
    {
        return _mm256_castsi256_pd (_mm256_slli_epi64 (
            _mm256_castpd_si256 (_mm256_add_pd (biased, _mm256_set1_pd (tanhlanes::integerBits))), 52));
    }

    // Splits k into a table entry and a power of two. For k = 130 the entry is 130 & 127 = 2, so
    // words 4 and 5 are read.
    static void lookup (V shifted, V& tail, V& scale) noexcept
    {
        const __m256i k = _mm256_castpd_si256 (shifted);
        const __m256i index = _mm256_slli_epi64 (_mm256_and_si256 (k, _mm256_set1_epi64x (127)), 1);
        const auto* base = reinterpret_cast<const long long*> (explanes::table);
        tail = _mm256_castsi256_pd (_mm256_i64gather_epi64 (base, index, 8));
        const __m256i head = _mm256_i64gather_epi64 (base + 1, index, 8);
        // Shifting k by 45 puts k / 128 in the exponent field and k % 128 in the mantissa bits
        // below it, which the stored head already allows for. For k = 130 that adds (1 << 52) + (2
        // << 45), giving twice the head of entry 2. The high bits of shifted drop out.
        scale = _mm256_castsi256_pd (_mm256_add_epi64 (head, _mm256_slli_epi64 (k, 45)));
    }
};

template <bool fused> void tanhRun (double* values, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (values + i, tanhlanes::tanh<Avx2Ops<fused>> (_mm256_loadu_pd (values + i)));
    if (i < count)
    {
        // The last one to three values go through a zero-padded copy, so no load or store reaches
        // past the array. With count = 6, one full vector is followed by two values from here.
        double tail[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; i + j < count; ++j)
            tail[j] = values[i + j];
        _mm256_storeu_pd (tail, tanhlanes::tanh<Avx2Ops<fused>> (_mm256_loadu_pd (tail)));
        for (int j = 0; i + j < count; ++j)
            values[i + j] = tail[j];
    }
}

// Returns false if some argument had a magnitude of 512 or more or was NaN. The results are
// written over the arguments even then, so a caller that wants to redo the run needs its own copy
// of the input. An empty run returns true.
template <bool fused> bool expRun (double* values, int count) noexcept
{
    const __m256d high = _mm256_set1_pd (explanes::largestArgument);
    const __m256d magnitudeMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffll));
    __m256d outside = _mm256_setzero_pd();
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256d x = _mm256_loadu_pd (values + i);
        // "Not less than, or unordered" also catches NaN and exactly 512. The masks are gathered
        // with or, so the loop needs no branch.
        outside = _mm256_or_pd (outside, _mm256_cmp_pd (_mm256_and_pd (x, magnitudeMask), high, _CMP_NLT_UQ));
        _mm256_storeu_pd (values + i, explanes::exp<Avx2Ops<fused>> (x));
    }
    if (i < count)
    {
        // Zero padding lies inside the limit, so the unused lanes cannot make the run fail.
        double tail[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; i + j < count; ++j)
            tail[j] = values[i + j];
        const __m256d x = _mm256_loadu_pd (tail);
        outside = _mm256_or_pd (outside, _mm256_cmp_pd (_mm256_and_pd (x, magnitudeMask), high, _CMP_NLT_UQ));
        _mm256_storeu_pd (tail, explanes::exp<Avx2Ops<fused>> (x));
        for (int j = 0; i + j < count; ++j)
            values[i + j] = tail[j];
    }
    return _mm256_movemask_pd (outside) == 0;
}
} // namespace

// These four are the entry points for other files; the templates behind them have internal
// linkage, so their AVX2 code cannot be merged with another file's.
void tanhAvx2Rounded (double* values, int count) noexcept
{
    tanhRun<false> (values, count);
}

void tanhAvx2Fused (double* values, int count) noexcept
{
    tanhRun<true> (values, count);
}

bool expAvx2Rounded (double* values, int count) noexcept
{
    return expRun<false> (values, count);
}

bool expAvx2Fused (double* values, int count) noexcept
{
    return expRun<true> (values, count);
}

} // namespace aurvel
