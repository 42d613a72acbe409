// The band split with two sections side by side in each 256-bit vector, lane for lane the
// same operations as the two-lane code. This file alone is compiled for AVX; it touches the
// stage's data only through intrinsics, so no shared inline function is built for AVX here.

#include "BandSplit.h"

#include <immintrin.h>

namespace aurvel
{
namespace
{
struct Pair
{
    __m256d b0, b1, b2, a1, a2;
};

struct PairState
{
    __m256d s1, s2;
};

Pair load (const double* b0, const double* b1, const double* b2, const double* a1, const double* a2) noexcept
{
    return { _mm256_loadu_pd (b0), _mm256_loadu_pd (b1), _mm256_loadu_pd (b2), _mm256_loadu_pd (a1), _mm256_loadu_pd (a2) };
}

PairState join (const StereoBiquadState& first, const StereoBiquadState& second) noexcept
{
    return { _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.s1.v), second.s1.v, 1),
             _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.s2.v), second.s2.v, 1) };
}

void split (const PairState& state, StereoBiquadState& first, StereoBiquadState& second) noexcept
{
    first.s1.v = _mm256_castpd256_pd128 (state.s1);
    first.s2.v = _mm256_castpd256_pd128 (state.s2);
    second.s1.v = _mm256_extractf128_pd (state.s1, 1);
    second.s2.v = _mm256_extractf128_pd (state.s2, 1);
}

// Transposed direct form II, as processBiquad.
inline __m256d run (const Pair& c, PairState& s, __m256d x) noexcept
{
    const __m256d y = _mm256_add_pd (_mm256_mul_pd (c.b0, x), s.s1);
    s.s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (c.b1, x), _mm256_mul_pd (c.a1, y)), s.s2);
    s.s2 = _mm256_sub_pd (_mm256_mul_pd (c.b2, x), _mm256_mul_pd (c.a2, y));
    return y;
}

inline __m128d run (const StereoCoefficients& c, __m128d& s1, __m128d& s2, __m128d x) noexcept
{
    const __m128d y = _mm_add_pd (_mm_mul_pd (c.b0.v, x), s1);
    s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (c.b1.v, x), _mm_mul_pd (c.a1.v, y)), s2);
    s2 = _mm_sub_pd (_mm_mul_pd (c.b2.v, x), _mm_mul_pd (c.a2.v, y));
    return y;
}
} // namespace

#define AURVEL_PAIR(p) load (p.b0, p.b1, p.b2, p.a1, p.a2)

void BandSplit::processPairs (const StereoDouble* in, Bands* out, int numSamples) noexcept
{
    // The 120 Hz split, its low side through the low band's all-passes, its high side through the 4 kHz low-pass:
    // (low-pass, high-pass) twice, then (4 kHz all-pass, 4 kHz low-pass) and (1 kHz all-pass, 4 kHz low-pass).
    {
        const Pair p120 = AURVEL_PAIR (split120Pair), pAp4Lp4 = AURVEL_PAIR (allPass4kLowPass4kPair),
                   pAp1Lp4 = AURVEL_PAIR (allPass1kLowPass4kPair);
        PairState first = join (lowPass120A, highPass120A), second = join (lowPass120B, highPass120B);
        PairState third = join (lowAllPass4k, lowPass4kA), fourth = join (lowAllPass1k, lowPass4kB);
        for (int i = 0; i < numSamples; ++i)
        {
            const __m256d s = _mm256_insertf128_pd (_mm256_castpd128_pd256 (in[i].v), in[i].v, 1);
            const __m256d lowAndRest = run (p120, second, run (p120, first, s));
            const __m256d lowAndMiddle = run (pAp1Lp4, fourth, run (pAp4Lp4, third, lowAndRest));
            out[i].low.v = _mm256_castpd256_pd128 (lowAndMiddle);
            out[i].high.v = _mm256_extractf128_pd (lowAndRest, 1);
            out[i].highMid.v = _mm256_extractf128_pd (lowAndMiddle, 1);
        }
        split (first, lowPass120A, highPass120A);
        split (second, lowPass120B, highPass120B);
        split (third, lowAllPass4k, lowPass4kA);
        split (fourth, lowAllPass1k, lowPass4kB);
    }

    // From the rest (waiting in high) and the middle (waiting in highMid): (4 kHz high-pass, 1 kHz low-pass)
    // twice, then (1 kHz all-pass of the high band, 1 kHz high-pass) and the second 1 kHz high-pass alone.
    {
        const Pair pHp4Lp1 = AURVEL_PAIR (highPass4kLowPass1kPair), pAp1Hp1 = AURVEL_PAIR (allPass1kHighPass1kPair);
        const StereoCoefficients hp1 = highPass1k;
        PairState first = join (highPass4kA, lowPass1kA), second = join (highPass4kB, lowPass1kB);
        PairState third = join (highAllPass1k, highPass1kA);
        __m128d lastS1 = highPass1kB.s1.v, lastS2 = highPass1kB.s2.v;
        for (int i = 0; i < numSamples; ++i)
        {
            const __m128d middle = out[i].highMid.v;
            const __m256d restAndMiddle = _mm256_insertf128_pd (_mm256_castpd128_pd256 (out[i].high.v), middle, 1);
            const __m256d highAndLowMid = run (pHp4Lp1, second, run (pHp4Lp1, first, restAndMiddle));
            const __m256d highAndHighMid =
                run (pAp1Hp1, third, _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm256_castpd256_pd128 (highAndLowMid)), middle, 1));
            out[i].lowMid.v = _mm256_extractf128_pd (highAndLowMid, 1);
            out[i].high.v = _mm256_castpd256_pd128 (highAndHighMid);
            out[i].highMid.v = run (hp1, lastS1, lastS2, _mm256_extractf128_pd (highAndHighMid, 1));
        }
        split (first, highPass4kA, lowPass1kA);
        split (second, highPass4kB, lowPass1kB);
        split (third, highAllPass1k, highPass1kA);
        highPass1kB.s1.v = lastS1;
        highPass1kB.s2.v = lastS2;
    }
}

#undef AURVEL_PAIR

} // namespace aurvel
