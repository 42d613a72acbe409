// Width with two bands side by side in each 256-bit vector, lane for lane the operations of
// Width::process. This file alone is compiled for AVX; it touches the data only through
// intrinsics, so no shared inline function is built for AVX here.

#include "Width.h"

#include <immintrin.h>

namespace aurvel
{

void Width::processPairs (const Bands* bands, const double* const (&widths)[4], StereoDouble* out,
                          int numSamples) noexcept
{
    const __m256d half = _mm256_set1_pd (0.5);
    const auto widen = [half] (__m256d pair, __m256d width)
    {
        const __m256d swapped = _mm256_permute_pd (pair, 5);
        const __m256d mid = _mm256_mul_pd (_mm256_add_pd (pair, swapped), half);
        const __m256d side = _mm256_mul_pd (_mm256_mul_pd (_mm256_sub_pd (pair, swapped), half), width);
        return _mm256_add_pd (mid, side);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // Bands holds low, lowMid, highMid, high one after another.
        const double* b = reinterpret_cast<const double*> (bands + i);
        const __m256d lower =
            widen (_mm256_loadu_pd (b), _mm256_set_pd (widths[1][i], widths[1][i], widths[0][i], widths[0][i]));
        const __m256d upper =
            widen (_mm256_loadu_pd (b + 4), _mm256_set_pd (widths[3][i], widths[3][i], widths[2][i], widths[2][i]));
        __m128d sum = _mm_add_pd (_mm256_castpd256_pd128 (lower), _mm256_extractf128_pd (lower, 1));
        sum = _mm_add_pd (sum, _mm256_castpd256_pd128 (upper));
        out[i].v = _mm_add_pd (sum, _mm256_extractf128_pd (upper, 1));
    }
}

} // namespace aurvel
