#include "Punch.h"

#include "Filters.h"
#include "LevelUnits.h"

#include <algorithm>
#include <cmath>

namespace aurvel
{

void Punch::prepare (const StagePreparation<Kernels>& preparation) noexcept
{
    const double sampleRate = preparation.sampleRate;
    fastAttack = onePoleCoefficient (0.0005, sampleRate);
    slowAttack = onePoleCoefficient (0.020, sampleRate);
    release = onePoleCoefficient (0.080, sampleRate);
    gainSmoothing = onePoleCoefficient (0.0005, sampleRate);
    expKernel = preparation.kernels.exp;
}

void Punch::reset() noexcept
{
    fastEnv = slowEnv = gainDb = 0.0;
}

inline void Punch::step (double loudest, double amount, double depth) noexcept
{
    // Both candidates, then the choice, as in followWithoutGain: the same bits, a shorter path.
    const double fastUp = fastAttack * fastEnv + (1.0 - fastAttack) * loudest;
    const double fastDown = release * fastEnv + (1.0 - release) * loudest;
    fastEnv = loudest > fastEnv ? fastUp : fastDown;
    const double slowUp = slowAttack * slowEnv + (1.0 - slowAttack) * loudest;
    const double slowDown = release * slowEnv + (1.0 - release) * loudest;
    slowEnv = loudest > slowEnv ? slowUp : slowDown;

    // With no punch the target is zero whatever the transient, so the logarithm can wait.
    double target = 0.0;
    if (amount != 0.0)
    {
        const double transientDb = std::clamp (gainToDecibels ((fastEnv + 1e-9) / (slowEnv + 1e-9)), 0.0, 10.0);
        target = amount * depth * transientDb;
    }

    gainDb = target + gainSmoothing * (gainDb - target);
    if (amount == 0.0 && std::abs (gainDb) < 0.000001)
        gainDb = 0.0;
}

// step with amount 0 and gainDb 0, which leave gainDb at exactly 0: the envelopes' operations alone.
void Punch::followWithoutGain (const double* loudest, int numSamples) noexcept
{
    __m128d env = _mm_set_pd (slowEnv, fastEnv);
    const __m128d attack = _mm_set_pd (slowAttack, fastAttack), falling = _mm_set1_pd (release),
                  one = _mm_set1_pd (1.0);
    // Both candidates, then the choice: the same operations per lane as choosing the coefficient
    // first, with the compare off the envelope's path from one sample to the next.
    const __m128d attackRest = _mm_sub_pd (one, attack), fallingRest = _mm_sub_pd (one, falling);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d x = _mm_set1_pd (loudest[i]);
        const __m128d rising = _mm_cmpgt_pd (x, env);
        const __m128d up = _mm_add_pd (_mm_mul_pd (attack, env), _mm_mul_pd (attackRest, x));
        const __m128d down = _mm_add_pd (_mm_mul_pd (falling, env), _mm_mul_pd (fallingRest, x));
        env = _mm_or_pd (_mm_and_pd (rising, up), _mm_andnot_pd (rising, down));
    }
    fastEnv = _mm_cvtsd_f64 (env);
    slowEnv = _mm_cvtsd_f64 (_mm_unpackhi_pd (env, env));
}

double Punch::process (double loudest, double amount, double depth) noexcept
{
    step (loudest, amount, depth);
    if (gainDb == 0.0)
        return 1.0;
    if (gainDb != lastGainDb)
    {
        lastGainDb = gainDb;
        lastGain = dbToGain (gainDb);
    }
    return lastGain;
}

void Punch::process (const double* loudest, const double* amounts, double depth, double* gains, int numSamples) noexcept
{
    // The state lives in a copy through the run, which the stores to gains cannot alias.
    Punch p = *this;
    bool anyGain = false;
    if (p.gainDb == 0.0 && std::all_of (amounts, amounts + numSamples, [] (double a) { return a == 0.0; }))
    {
        // With no punch and no gain left to fade, only the envelopes move, side by side in two lanes.
        p.followWithoutGain (loudest, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            p.step (loudest[i], amounts[i], depth);
            gains[i] = p.gainDb * lnGainPerDecibel;
            anyGain = anyGain || p.gainDb != 0.0;
        }
    }
    *this = p;

    // A gain of 0 dB is exactly 1 and needs no exp; a run that stays there needs no pass at all.
    if (!anyGain)
    {
        std::fill_n (gains, numSamples, 1.0);
        return;
    }
    expKernel (gains, numSamples);
}

} // namespace aurvel
