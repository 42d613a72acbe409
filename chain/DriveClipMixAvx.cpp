// Drive, saturation, soft clip and mix with two samples side by side in each 256-bit vector,
// lane for lane the operations of DriveClipMix::process. This file alone is compiled for AVX;
// it touches the data only through intrinsics and calls only the tanh kernel through its pointer.

#include "DriveClipMix.h"

#include <immintrin.h>

namespace aurvel
{

void DriveClipMix::processPairs (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear,
                                 const double* mix, StereoDouble* wet, int numSamples) const noexcept
{
    // Both channels of samples i and i + 1; an odd run's last sample goes alone in the lower half.
    alignas (32) double s[2 * maxRun + 2], lanes[2 * maxRun + 2];
    const auto at = [] (const StereoDouble* p, int i) { return reinterpret_cast<const double*> (p + i); };
    const auto pair = [] (const double* v, int i, bool both)
    { return _mm256_set_pd (both ? v[i + 1] : 0.0, both ? v[i + 1] : 0.0, v[i], v[i]); };
    const auto load = [] (const double* p, bool both)
    { return both ? _mm256_loadu_pd (p) : _mm256_castpd128_pd256 (_mm_loadu_pd (p)); };
    const int pairs = (numSamples + 1) / 2;

    for (int k = 0; k < pairs; ++k)
    {
        const int i = 2 * k;
        const bool both = i + 1 < numSamples;
        const __m256d j = _mm256_mul_pd (pair (gainLinear, i, both), load (at (bandOut, i), both));
        _mm256_store_pd (s + 2 * i, j);
        _mm256_store_pd (lanes + 2 * i, j);
    }

    // With no saturation, j + (tanh(j) - j) * 0 equals j + (+0 * 0), signed zeros included.
    if (saturation == 0.0)
    {
        const __m256d zero = _mm256_set1_pd (0.0 * saturation);
        for (int k = 0; k < pairs; ++k)
            _mm256_store_pd (s + 4 * k, _mm256_add_pd (_mm256_load_pd (s + 4 * k), zero));
    }
    else
    {
        tanhKernel (lanes, 2 * numSamples);
        const __m256d amount = _mm256_set1_pd (saturation);
        for (int k = 0; k < pairs; ++k)
        {
            const __m256d x = _mm256_load_pd (s + 4 * k);
            _mm256_store_pd (
                s + 4 * k,
                _mm256_add_pd (x, _mm256_mul_pd (_mm256_sub_pd (_mm256_load_pd (lanes + 4 * k), x), amount)));
        }
    }

    if (clipBlend > 0.0)
    {
        const __m256d c = _mm256_set1_pd (ceiling);
        for (int k = 0; k < pairs; ++k)
            _mm256_store_pd (lanes + 4 * k, _mm256_div_pd (_mm256_load_pd (s + 4 * k), c));
        tanhKernel (lanes, 2 * numSamples);
        const __m256d blend = _mm256_set1_pd (clipBlend);
        for (int k = 0; k < pairs; ++k)
        {
            const __m256d x = _mm256_load_pd (s + 4 * k);
            const __m256d clipped = _mm256_sub_pd (_mm256_mul_pd (c, _mm256_load_pd (lanes + 4 * k)), x);
            _mm256_store_pd (s + 4 * k, _mm256_add_pd (x, _mm256_mul_pd (blend, clipped)));
        }
    }

    for (int k = 0; k < pairs; ++k)
    {
        const int i = 2 * k;
        const bool both = i + 1 < numSamples;
        const __m256d r = _mm256_mul_pd (pair (gainLinear, i, both), load (at (reference, i), both));
        const __m256d out =
            _mm256_add_pd (r, _mm256_mul_pd (_mm256_sub_pd (_mm256_load_pd (s + 4 * k), r), pair (mix, i, both)));
        double* const to = reinterpret_cast<double*> (wet + i);
        if (both)
            _mm256_storeu_pd (to, out);
        else
            _mm_storeu_pd (to, _mm256_castpd256_pd128 (out));
    }
}

} // namespace aurvel
