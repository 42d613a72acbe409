// The tone EQ with two bands side by side in each 256-bit vector: while the first band takes
// sample i, the second takes sample i - 1, which the first finished a step earlier. Each lane
// runs the operations of processBiquad. This file alone is compiled for AVX; it touches the
// stage's data only through intrinsics, so no shared inline function is built for AVX here.

#include "ToneEq.h"

#include <immintrin.h>

namespace aurvel
{
namespace
{
__m256d join (__m128d first, __m128d second) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (first), second, 1);
}

inline __m128d run (const StereoCoefficients& c, __m128d& s1, __m128d& s2, __m128d x) noexcept
{
    const __m128d y = _mm_add_pd (_mm_mul_pd (c.b0.v, x), s1);
    s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (c.b1.v, x), _mm_mul_pd (c.a1.v, y)), s2);
    s2 = _mm_sub_pd (_mm_mul_pd (c.b2.v, x), _mm_mul_pd (c.a2.v, y));
    return y;
}

void runPair (const StereoCoefficients& first, StereoBiquadState& firstState, const StereoCoefficients& second,
              StereoBiquadState& secondState, StereoDouble* x, int numSamples) noexcept
{
    __m128d s1 = firstState.s1.v, s2 = firstState.s2.v;
    __m128d t1 = secondState.s1.v, t2 = secondState.s2.v;

    // The first band alone on the first sample, then both bands, then the second alone on the last.
    __m128d previous = run (first, s1, s2, x[0].v);
    if (numSamples > 1)
    {
        const __m256d b0 = join (first.b0.v, second.b0.v), b1 = join (first.b1.v, second.b1.v);
        const __m256d b2 = join (first.b2.v, second.b2.v), a1 = join (first.a1.v, second.a1.v);
        const __m256d a2 = join (first.a2.v, second.a2.v);
        __m256d state1 = join (s1, t1), state2 = join (s2, t2);
        for (int i = 1; i < numSamples; ++i)
        {
            const __m256d in = join (x[i].v, previous);
            const __m256d y = _mm256_add_pd (_mm256_mul_pd (b0, in), state1);
            state1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (b1, in), _mm256_mul_pd (a1, y)), state2);
            state2 = _mm256_sub_pd (_mm256_mul_pd (b2, in), _mm256_mul_pd (a2, y));
            x[i - 1].v = _mm256_extractf128_pd (y, 1);
            previous = _mm256_castpd256_pd128 (y);
        }
        s1 = _mm256_castpd256_pd128 (state1);
        s2 = _mm256_castpd256_pd128 (state2);
        t1 = _mm256_extractf128_pd (state1, 1);
        t2 = _mm256_extractf128_pd (state2, 1);
    }
    x[numSamples - 1].v = run (second, t1, t2, previous);

    firstState.s1.v = s1;
    firstState.s2.v = s2;
    secondState.s1.v = t1;
    secondState.s2.v = t2;
}
} // namespace

void ToneEq::processPairs (StereoDouble* x, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    int a = 0;
    for (; a + 1 < numActive; a += 2)
    {
        const int first = activeBands[a], second = activeBands[a + 1];
        runPair (coefficients[first], states[first], coefficients[second], states[second], x, numSamples);
    }
    if (a < numActive)
    {
        const int b = activeBands[a];
        __m128d s1 = states[b].s1.v, s2 = states[b].s2.v;
        for (int i = 0; i < numSamples; ++i)
            x[i].v = run (coefficients[b], s1, s2, x[i].v);
        states[b].s1.v = s1;
        states[b].s2.v = s2;
    }
}

} // namespace aurvel
