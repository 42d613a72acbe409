// The three glue envelopes in one 256-bit vector (the fourth lane repeats the third and is
// dropped), lane for lane the operations of Glue::Band::run. This file alone is compiled for
// AVX; it calls only functions defined elsewhere, so no shared inline function is built for AVX here.

#include "Glue.h"

#include <cfloat>
#include <immintrin.h>

namespace aurvel
{

bool Glue::runLanesAvx (const double (*detected)[maxRun], double (*exponents)[maxRun], int numSamples, bool off,
                        bool (&resting)[numBands]) noexcept
{
    // Every window closes its sub-blocks on the same samples, so one countdown serves all three.
    const std::int32_t countdown = bandState[0].window.countdown;
    if (bandState[1].window.countdown != countdown || bandState[2].window.countdown != countdown)
        return false;

    Band& b0 = bandState[0];
    Band& b1 = bandState[1];
    Band& b2 = bandState[2];
    __m256d env = _mm256_set_pd (b2.envDb, b2.envDb, b1.envDb, b0.envDb);
    __m256d subBlockPeak =
        _mm256_set_pd (b2.window.subBlockPeak, b2.window.subBlockPeak, b1.window.subBlockPeak, b0.window.subBlockPeak);
    __m256d windowPeak =
        _mm256_set_pd (b2.window.windowPeak, b2.window.windowPeak, b1.window.windowPeak, b0.window.windowPeak);
    const __m256d attack = _mm256_set_pd (b2.attack, b2.attack, b1.attack, b0.attack);
    const __m256d release = _mm256_set_pd (b2.release, b2.release, b1.release, b0.release);
    __m256d wanted =
        _mm256_set_pd ((double) b2.lastWanted, (double) b2.lastWanted, (double) b1.lastWanted, (double) b0.lastWanted);
    __m128 level = _mm_set_ps (b2.lastLevel, b2.lastLevel, b1.lastLevel, b0.lastLevel);
    __m256d moved = _mm256_setzero_pd();

    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd (1.0), floor = _mm256_set1_pd (0.0000001);
    const __m256d largest = _mm256_set1_pd ((double) FLT_MAX), sign = _mm256_set1_pd (-0.0);
    const __m256d toExponent = _mm256_set1_pd (0.11512925464970229);
    std::int32_t left = countdown;

    for (int i = 0; i < numSamples; ++i)
    {
        // std::max (a, b) is _mm256_max_pd (b, a), signed zeros and NaNs alike.
        const __m256d in = _mm256_set_pd (detected[2][i], detected[2][i], detected[1][i], detected[0][i]);
        subBlockPeak = _mm256_max_pd (in, subBlockPeak);
        const __m256d peak = _mm256_max_pd (windowPeak, subBlockPeak);
        if (--left < 1)
        {
            double peaks[4];
            _mm256_storeu_pd (peaks, subBlockPeak);
            for (int g = 0; g < numBands; ++g)
            {
                bandState[g].window.subBlockPeak = peaks[g];
                bandState[g].window.closeSubBlock (subBlock);
            }
            subBlockPeak = zero;
            windowPeak =
                _mm256_set_pd (b2.window.windowPeak, b2.window.windowPeak, b1.window.windowPeak, b0.window.windowPeak);
            left = b0.window.countdown;
        }

        if (off)
        {
            env = zero;
        }
        else
        {
            // Beyond the float range the single-precision knee would turn inf - inf into NaN.
            const __m128 newLevel = _mm256_cvtpd_ps (_mm256_min_pd (largest, peak));
            if (const int changed = _mm_movemask_ps (_mm_cmpneq_ps (newLevel, level)) & 7)
            {
                float levels[4];
                double wants[4];
                _mm_storeu_ps (levels, newLevel);
                _mm256_storeu_pd (wants, wanted);
                for (int g = 0; g < numBands; ++g)
                    if (changed & (1 << g))
                    {
                        bandState[g].updateWanted (levels[g]);
                        wants[g] = (double) bandState[g].lastWanted;
                    }
                wants[3] = wants[2];
                levels[3] = levels[2];
                wanted = _mm256_loadu_pd (wants);
                level = _mm_loadu_ps (levels);
            }

            // At rest with nothing wanted the envelope stays exactly 0.
            const __m256d active =
                _mm256_or_pd (_mm256_cmp_pd (wanted, zero, _CMP_NEQ_UQ), _mm256_cmp_pd (env, zero, _CMP_NEQ_UQ));
            // Selections by masks, which the compiler keeps in vector registers.
            const __m256d attacking = _mm256_cmp_pd (wanted, env, _CMP_GT_OQ);
            const __m256d c = _mm256_or_pd (_mm256_and_pd (attacking, attack), _mm256_andnot_pd (attacking, release));
            __m256d next = _mm256_add_pd (_mm256_mul_pd (c, env), _mm256_mul_pd (_mm256_sub_pd (one, c), wanted));
            next = _mm256_andnot_pd (_mm256_cmp_pd (next, floor, _CMP_LT_OQ), next);
            env = _mm256_or_pd (_mm256_and_pd (active, next), _mm256_andnot_pd (active, env));
            moved = _mm256_or_pd (moved, _mm256_cmp_pd (env, zero, _CMP_NEQ_UQ));
        }

        // -envDb * ln(10)/20, with the sign flip exact as in the scalar form.
        double out[4];
        _mm256_storeu_pd (out, _mm256_mul_pd (_mm256_xor_pd (env, sign), toExponent));
        exponents[0][i] = out[0];
        exponents[1][i] = out[1];
        exponents[2][i] = out[2];
    }

    double values[4];
    _mm256_storeu_pd (values, env);
    double peaks[4];
    _mm256_storeu_pd (peaks, subBlockPeak);
    for (int g = 0; g < numBands; ++g)
    {
        bandState[g].envDb = values[g];
        bandState[g].window.subBlockPeak = peaks[g];
        bandState[g].window.countdown = left;
    }

    const int movedLanes = _mm256_movemask_pd (moved);
    for (int g = 0; g < numBands; ++g)
        resting[g] = (movedLanes & (1 << g)) == 0;
    return true;
}

void Glue::applyGainsAvx (Bands* bands, const double (*gains)[maxRun], int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Bands holds low, lowMid, highMid, high one after another.
        double* const b = reinterpret_cast<double*> (bands + i);
        const double low = gains[0][i], mid = gains[1][i], high = gains[2][i];
        _mm256_storeu_pd (b, _mm256_mul_pd (_mm256_loadu_pd (b), _mm256_set_pd (mid, mid, low, low)));
        _mm256_storeu_pd (b + 4, _mm256_mul_pd (_mm256_loadu_pd (b + 4), _mm256_set_pd (high, high, mid, mid)));
    }
}

} // namespace aurvel
