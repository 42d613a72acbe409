#include "Glue.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace aurvel
{
namespace
{
constexpr double attackSeconds[Glue::numBands] = { 0.030, 0.010, 0.005 };
constexpr float releaseSeconds[Glue::numBands] = { 0.3f, 0.2f, 0.12f };
constexpr float releaseFactor[4] = { 1.0f, 1.3f, 1.0f, 0.7f };
} // namespace

void Glue::PeakWindow::closeSubBlock (std::int32_t subBlockLength) noexcept
{
    slots[slotIndex] = subBlockPeak;
    subBlockPeak = 0.0;
    countdown = subBlockLength;
    slotIndex = (slotIndex + 1) % windowLength;
    windowPeak = 0.0;
    for (double s : slots)
        windowPeak = std::max (windowPeak, s);
}

void Glue::Band::updateWanted (float level) noexcept
{
    lastLevel = level;
    // A ratio of 1 wants no reduction at any level.
    if (ratio == 1.0f)
    {
        lastWanted = 0.0f;
        return;
    }
    const float over = 20.0f * std::log10 (std::max (level, 1e-9f)) - thresholdDb;
    if (2.0f * over < -6.0f)
        lastWanted = 0.0f;
    else if (2.0f * over > 6.0f)
        lastWanted = over - over / ratio;
    else
        lastWanted = (over + 3.0f) * (over + 3.0f) * (1.0f - 1.0f / ratio) / 12.0f;
}

bool Glue::Band::run (const double* detected, double* exponents, int numSamples, bool off, std::int32_t subBlockLength) noexcept
{
    // The state lives in locals through the run: the stores to exponents could otherwise alias it.
    double env = envDb;
    double subBlockPeak = window.subBlockPeak;
    double windowPeak = window.windowPeak;
    std::int32_t countdown = window.countdown;
    float level = lastLevel;
    double wanted = lastWanted;
    bool resting = true;

    for (int i = 0; i < numSamples; ++i)
    {
        // K, the peak of roughly the last 20 ms.
        subBlockPeak = std::max (subBlockPeak, detected[i]);
        const double peak = std::max (subBlockPeak, windowPeak);
        if (--countdown < 1)
        {
            window.subBlockPeak = subBlockPeak;
            window.closeSubBlock (subBlockLength);
            subBlockPeak = window.subBlockPeak;
            windowPeak = window.windowPeak;
            countdown = window.countdown;
        }

        if (off)
        {
            env = 0.0;
        }
        else
        {
            // Beyond the float range the single-precision knee would turn inf - inf into NaN.
            const float newLevel = (float) std::min (peak, (double) FLT_MAX);
            if (newLevel != level)
            {
                updateWanted (newLevel);
                level = newLevel;
                wanted = lastWanted;
            }
            // At rest with nothing wanted the envelope stays exactly 0.
            if (wanted != 0.0 || env != 0.0)
            {
                const double c = wanted > env ? attack : release;
                env = c * env + (1.0 - c) * wanted;
                if (env < 0.0000001)
                    env = 0.0;
            }
        }

        exponents[i] = -env * 0.11512925464970229;
        resting = resting && env == 0.0;
    }

    envDb = env;
    window.subBlockPeak = subBlockPeak;
    window.windowPeak = windowPeak;
    window.countdown = countdown;
    return resting;
}

#if AURVEL_STEREO_SSE2
namespace
{
// Two bands' envelopes side by side, lane for lane the operations of Band::run. std::max (a, b)
// is _mm_max_pd (b, a) and std::min (a, b) is _mm_min_pd (b, a), signed zeros and NaNs alike.
struct EnvelopePair
{
    __m128d env, subBlockPeak, windowPeak, attack, release, wanted;
    __m128 level;
    __m128d moved = _mm_setzero_pd();

    void step (__m128d detected, bool off, Glue& glue, int first, int second, int lanes) noexcept;
};
} // namespace

bool Glue::runLanes (const double (*detected)[maxRun], double (*exponents)[maxRun], int numSamples, bool off,
                     bool (&resting)[numBands]) noexcept
{
    // Every window closes its sub-blocks on the same samples, so one countdown serves all three.
    const std::int32_t countdown = bandState[0].window.countdown;
    if (bandState[1].window.countdown != countdown || bandState[2].window.countdown != countdown)
        return false;

    const auto load = [this] (int a, int b)
    {
        const Band& x = bandState[a];
        const Band& y = bandState[b];
        EnvelopePair p;
        p.env = _mm_set_pd (y.envDb, x.envDb);
        p.subBlockPeak = _mm_set_pd (y.window.subBlockPeak, x.window.subBlockPeak);
        p.windowPeak = _mm_set_pd (y.window.windowPeak, x.window.windowPeak);
        p.attack = _mm_set_pd (y.attack, x.attack);
        p.release = _mm_set_pd (y.release, x.release);
        p.wanted = _mm_set_pd ((double) y.lastWanted, (double) x.lastWanted);
        p.level = _mm_set_ps (0.0f, 0.0f, y.lastLevel, x.lastLevel);
        return p;
    };
    // Bands 0 and 1 in one pair, band 2 twice in the other; the copy's results are dropped.
    EnvelopePair low = load (0, 1), high = load (2, 2);
    std::int32_t left = countdown;
    const __m128d toExponent = _mm_set1_pd (-0.11512925464970229);

    for (int i = 0; i < numSamples; ++i)
    {
        low.step (_mm_set_pd (detected[1][i], detected[0][i]), off, *this, 0, 1, 2);
        high.step (_mm_set1_pd (detected[2][i]), off, *this, 2, 2, 1);
        if (--left < 1)
        {
            double peaks[2];
            _mm_storeu_pd (peaks, low.subBlockPeak);
            bandState[0].window.subBlockPeak = peaks[0];
            bandState[1].window.subBlockPeak = peaks[1];
            bandState[2].window.subBlockPeak = _mm_cvtsd_f64 (high.subBlockPeak);
            for (auto& b : bandState)
                b.window.closeSubBlock (subBlock);
            low.subBlockPeak = high.subBlockPeak = _mm_setzero_pd();
            low.windowPeak = _mm_set_pd (bandState[1].window.windowPeak, bandState[0].window.windowPeak);
            high.windowPeak = _mm_set1_pd (bandState[2].window.windowPeak);
            left = bandState[0].window.countdown;
        }

        // -envDb * ln(10)/20, with the sign flip exact as in the scalar form.
        const __m128d lowExponents = _mm_mul_pd (_mm_xor_pd (low.env, _mm_set1_pd (-0.0)), _mm_set1_pd (0.11512925464970229));
        _mm_storel_pd (&exponents[0][i], lowExponents);
        _mm_storeh_pd (&exponents[1][i], lowExponents);
        _mm_storel_pd (&exponents[2][i], _mm_mul_pd (_mm_xor_pd (high.env, _mm_set1_pd (-0.0)), _mm_set1_pd (0.11512925464970229)));
    }
    (void) toExponent;

    double values[2];
    _mm_storeu_pd (values, low.env);
    bandState[0].envDb = values[0];
    bandState[1].envDb = values[1];
    bandState[2].envDb = _mm_cvtsd_f64 (high.env);
    _mm_storeu_pd (values, low.subBlockPeak);
    bandState[0].window.subBlockPeak = values[0];
    bandState[1].window.subBlockPeak = values[1];
    bandState[2].window.subBlockPeak = _mm_cvtsd_f64 (high.subBlockPeak);
    for (auto& b : bandState)
        b.window.countdown = left;

    const int lowMoved = _mm_movemask_pd (low.moved), highMoved = _mm_movemask_pd (high.moved);
    resting[0] = (lowMoved & 1) == 0;
    resting[1] = (lowMoved & 2) == 0;
    resting[2] = (highMoved & 1) == 0;
    return true;
}

void EnvelopePair::step (__m128d detected, bool off, Glue& glue, int first, int second, int lanes) noexcept
{
    subBlockPeak = _mm_max_pd (detected, subBlockPeak);
    const __m128d peak = _mm_max_pd (windowPeak, subBlockPeak);

    if (off)
    {
        env = _mm_setzero_pd();
        return;
    }

    // Beyond the float range the single-precision knee would turn inf - inf into NaN.
    const __m128 newLevel = _mm_cvtpd_ps (_mm_min_pd (_mm_set1_pd ((double) FLT_MAX), peak));
    if (const int changed = _mm_movemask_ps (_mm_cmpneq_ps (newLevel, level)) & (lanes == 2 ? 3 : 1))
    {
        float levels[4];
        _mm_storeu_ps (levels, newLevel);
        double wants[2];
        _mm_storeu_pd (wants, wanted);
        if (changed & 1)
            wants[0] = glue.updateWantedOf (first, levels[0]);
        if (changed & 2)
            wants[1] = glue.updateWantedOf (second, levels[1]);
        wanted = lanes == 2 ? _mm_loadu_pd (wants) : _mm_set1_pd (wants[0]);
        level = lanes == 2 ? newLevel : _mm_set1_ps (levels[0]);
    }

    // At rest with nothing wanted the envelope stays exactly 0.
    const __m128d zero = _mm_setzero_pd();
    const __m128d active = _mm_or_pd (_mm_cmpneq_pd (wanted, zero), _mm_cmpneq_pd (env, zero));
    const __m128d attacking = _mm_cmpgt_pd (wanted, env);
    const __m128d c = _mm_or_pd (_mm_and_pd (attacking, attack), _mm_andnot_pd (attacking, release));
    __m128d next = _mm_add_pd (_mm_mul_pd (c, env), _mm_mul_pd (_mm_sub_pd (_mm_set1_pd (1.0), c), wanted));
    next = _mm_andnot_pd (_mm_cmplt_pd (next, _mm_set1_pd (0.0000001)), next);
    env = _mm_or_pd (_mm_and_pd (active, next), _mm_andnot_pd (active, env));
    moved = _mm_or_pd (moved, _mm_cmpneq_pd (env, zero));
}
#endif

void Glue::process (Bands* bands, int numSamples) noexcept
{
    const bool off = cachedMode == 0;

    double detected[numBands][maxRun];
    for (int i = 0; i < numSamples; ++i)
    {
        detected[0][i] = bands[i].low.abs().maxLane();
        detected[1][i] = (bands[i].lowMid + bands[i].highMid).abs().maxLane();
        detected[2][i] = bands[i].high.abs().maxLane();
    }

    // The gains of every band that moved go through the exp kernel; a band resting at 0 dB for
    // the whole run keeps a gain of exactly 1.
    double exponents[numBands][maxRun];
    bool resting[numBands];
#if AURVEL_AVX_KERNELS
    const bool inLanes = avxAvailable ? runLanesAvx (detected, exponents, numSamples, off, resting)
                                      : runLanes (detected, exponents, numSamples, off, resting);
#elif AURVEL_STEREO_SSE2
    const bool inLanes = runLanes (detected, exponents, numSamples, off, resting);
#else
    const bool inLanes = false;
#endif
    if (! inLanes)
        for (int g = 0; g < numBands; ++g)
            resting[g] = bandState[g].run (detected[g], exponents[g], numSamples, off, subBlock);
    for (int g = 0; g < numBands; ++g)
        if (! resting[g])
            expKernel (exponents[g], numSamples);

#if AURVEL_AVX_KERNELS
    // A multiply by exactly 1 leaves any value as it is, unless denormals are flushed on output but
    // not on input, which neither the chain's guard nor the default settings do: so all three bands
    // can be scaled at once.
    if (avxAvailable && ! resting[0] && ! resting[1] && ! resting[2])
    {
        applyGainsAvx (bands, exponents, numSamples);
        return;
    }
#endif

    // A gain of exactly 1 leaves a band as it is, so the multiply is skipped.
    if (! resting[0])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = exponents[0][i]; gain != 1.0)
                bands[i].low = bands[i].low * StereoDouble (gain);
    if (! resting[1])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = exponents[1][i]; gain != 1.0)
            {
                bands[i].lowMid = bands[i].lowMid * StereoDouble (gain);
                bands[i].highMid = bands[i].highMid * StereoDouble (gain);
            }
    if (! resting[2])
        for (int i = 0; i < numSamples; ++i)
            if (const double gain = exponents[2][i]; gain != 1.0)
                bands[i].high = bands[i].high * StereoDouble (gain);
}

void Glue::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    expKernel = exactExpKernel().run;
    avxAvailable = cpuHasAvx();
    subBlock = std::max (1, (int) (0.001 * sampleRate));
    cachedMode = -1;
}

void Glue::reset() noexcept
{
    for (auto& b : bandState)
    {
        b.window.clear();
        b.envDb = 0.0;
    }
}

void Glue::setMode (std::int32_t mode) noexcept
{
    if (mode == cachedMode)
        return;
    cachedMode = mode;
    for (int g = 0; g < numBands; ++g)
    {
        bandState[g].attack = onePoleCoefficient (attackSeconds[g], sampleRate);
        bandState[g].release = onePoleCoefficient ((double) (releaseFactor[mode] * releaseSeconds[g]), sampleRate);
    }
}

void Glue::setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept
{
    for (int g = 0; g < numBands; ++g)
    {
        auto& b = bandState[g];
        const float ratio = std::max (1.0f, 1.0f + (tuning.glueRatio[g] - 1.0f) * glueAmount);
        const float thresholdDb = tuning.glueThresholdDb[g] + thresholdOffsetDb;
        if (ratio != b.ratio || thresholdDb != b.thresholdDb)
        {
            b.ratio = ratio;
            b.thresholdDb = thresholdDb;
            b.lastLevel = -1.0f;
        }
    }
}

} // namespace aurvel
