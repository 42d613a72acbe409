// The tone EQ with two bands side by side in each 256-bit vector, each band a sample behind the
// one before it, so that their recursions overlap. Each lane runs the operations of processBiquad. This file alone is compiled for AVX; it touches the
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
__m256d runPairOf (const __m256d (&c)[5], __m256d& s1, __m256d& s2, __m256d x) noexcept
{
    const __m256d y = _mm256_add_pd (_mm256_mul_pd (c[0], x), s1);
    s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (c[1], x), _mm256_mul_pd (c[3], y)), s2);
    s2 = _mm256_sub_pd (_mm256_mul_pd (c[2], x), _mm256_mul_pd (c[4], y));
    return y;
}

// Four or five bands (three work too), band k on sample i - k in step i, so that their recursions run side by side:
// bands 0 and 1 share a vector, bands 2 and 3 another, band 4 (or band 2 of three) goes alone, and
// every input is an output of the step before, carried in registers. The first and last steps,
// where some bands have no sample, go band by band. Needs a run of at least as many samples as bands.
void runSkewed (const StereoCoefficients* const* c, StereoBiquadState* const* state, int bands, StereoDouble* x,
                int numSamples) noexcept
{
    __m128d s1[5], s2[5];
    for (int k = 0; k < bands; ++k)
    {
        s1[k] = state[k]->s1.v;
        s2[k] = state[k]->s2.v;
    }
    const auto step = [&] (int k, __m128d in) { return run (*c[k], s1[k], s2[k], in); };
    const auto pairOf = [&] (int k, __m256d (&out)[5])
    {
        out[0] = join (c[k]->b0.v, c[k + 1]->b0.v);
        out[1] = join (c[k]->b1.v, c[k + 1]->b1.v);
        out[2] = join (c[k]->b2.v, c[k + 1]->b2.v);
        out[3] = join (c[k]->a1.v, c[k + 1]->a1.v);
        out[4] = join (c[k]->a2.v, c[k + 1]->a2.v);
    };

    // Steps 0 .. bands - 2: band k on sample i - k while it has one.
    __m128d early[4][4];
    for (int i = 0; i < bands - 1; ++i)
        for (int k = 0; k <= i; ++k)
            early[k][i - k] = step (k, k == 0 ? x[i - k].v : early[k - 1][i - k]);

    __m256d first[5], second[5];
    pairOf (0, first);
    __m256d firstS1 = join (s1[0], s1[1]), firstS2 = join (s2[0], s2[1]);
    __m256d secondS1 = _mm256_setzero_pd(), secondS2 = _mm256_setzero_pd();
    if (bands >= 4)
    {
        pairOf (2, second);
        secondS1 = join (s1[2], s1[3]);
        secondS2 = join (s2[2], s2[3]);
    }
    __m256d a = join (early[0][bands - 2], early[1][bands - 3]);
    __m256d b = bands == 5 ? join (early[2][1], early[3][0]) : bands == 4 ? join (early[2][0], early[2][0]) : a;

    for (int i = bands - 1; i < numSamples; ++i)
    {
        const __m256d nextA = runPairOf (first, firstS1, firstS2, join (x[i].v, _mm256_castpd256_pd128 (a)));
        if (bands == 3)
        {
            x[i - 2].v = step (2, _mm256_extractf128_pd (a, 1));
        }
        else
        {
            const __m256d nextB = runPairOf (second, secondS1, secondS2, _mm256_permute2f128_pd (a, b, 0x21));
            if (bands == 4)
                x[i - 3].v = _mm256_extractf128_pd (nextB, 1);
            else
                x[i - 4].v = step (4, _mm256_extractf128_pd (b, 1));
            b = nextB;
        }
        a = nextA;
    }

    s1[0] = _mm256_castpd256_pd128 (firstS1);
    s2[0] = _mm256_castpd256_pd128 (firstS2);
    s1[1] = _mm256_extractf128_pd (firstS1, 1);
    s2[1] = _mm256_extractf128_pd (firstS2, 1);
    if (bands >= 4)
    {
        s1[2] = _mm256_castpd256_pd128 (secondS1);
        s2[2] = _mm256_castpd256_pd128 (secondS2);
        s1[3] = _mm256_extractf128_pd (secondS1, 1);
        s2[3] = _mm256_extractf128_pd (secondS2, 1);
    }

    // The last steps, band by band: band k still owes its last k samples, and their inputs are the
    // carried outputs of band k - 1 followed by what band k - 1 finishes here.
    const int n = numSamples;
    __m128d late[5][4];
    late[1][0] = step (1, _mm256_castpd256_pd128 (a));
    const __m128d carried[5] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm256_extractf128_pd (a, 1),
                                 _mm256_castpd256_pd128 (b), _mm256_extractf128_pd (b, 1) };
    for (int k = 2; k < bands; ++k)
        for (int j = 0; j < k; ++j)
            late[k][j] = step (k, j == 0 ? carried[k] : late[k - 1][j - 1]);
    for (int j = 0; j < bands - 1; ++j)
        x[n - (bands - 1) + j].v = late[bands - 1][j];

    for (int k = 0; k < bands; ++k)
    {
        state[k]->s1.v = s1[k];
        state[k]->s2.v = s2[k];
    }
}
} // namespace

void ToneEq::processPairs (StereoDouble* x, int numSamples) noexcept
{
    // With three bands the pair and the lone band side by side gain less than the skew costs.
    if (numActive >= 4 && numSamples >= numActive)
    {
        const StereoCoefficients* c[numBands];
        StereoBiquadState* state[numBands];
        for (int k = 0; k < numActive; ++k)
        {
            c[k] = &coefficients[activeBands[k]];
            state[k] = &states[activeBands[k]];
        }
        runSkewed (c, state, numActive, x, numSamples);
        return;
    }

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
