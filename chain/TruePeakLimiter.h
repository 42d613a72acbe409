#pragma once

// The last gain stage: a stereo-linked lookahead limiter that keeps the signal under
// its threshold, watching either the samples or the signal between them through an
// 8-times polyphase interpolator. The interpolation runs only when no cheaper bound
// can show the level to be under the threshold.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#ifndef AURVEL_TRUE_PEAK_SSE2
 #if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
  #define AURVEL_TRUE_PEAK_SSE2 1
 #else
  #define AURVEL_TRUE_PEAK_SSE2 0
 #endif
#endif
#if AURVEL_TRUE_PEAK_SSE2
 #include <emmintrin.h>
#endif

namespace aurvel
{

// Level of one channel for the limiter, in single precision: the samples 16 steps
// back (peak mode) or the interpolated signal between the samples 16 and 15 steps back.
class TruePeakDetector
{
public:
    static constexpr int numPhases = 8;
    static constexpr int tapsPerPhase = 32;
    static constexpr int historyLength = 32;
    static constexpr int lookback = 16;

    TruePeakDetector() noexcept;

    void design();
    void clear() noexcept;

    float process (float sample, bool truePeak, float limitThreshold) noexcept;

    float getMaxPhaseGain() const noexcept { return maxPhaseGain; }
    float getPhaseCoefficient (int phase, int tap) const noexcept { return phaseCoeffs[phase][tap]; }

private:
    float trueLevel (float newest, float limitThreshold) const noexcept;

    // Upper bounds of every phase's float sum over the window, each far tighter than the
    // plain one on loud material; below the threshold they settle the sample without the sums.
    double midpointBound (float highest, float lowest, float largest) const noexcept;
    double weightedBound (float midpoint, double spreadSum, float largest) const noexcept;

    void setPhaseCoefficient (int phase, int tap, float value) noexcept;
    void updateBoundGains() noexcept;

    float phaseCoeffs[numPhases][tapsPerPhase];
    // Each phase oldest tap first, to run along the history's contiguous window.
    alignas (16) float reversedCoeffs[numPhases][tapsPerPhase];
    // Per tap, oldest first, the largest |coefficient| of any phase.
    alignas (16) float tapWeights[tapsPerPhase];
    // Every sample is written twice, 32 apart, so the last 32 always lie contiguous from writeIndex on.
    alignas (16) float history[2 * historyLength];
    std::int32_t writeIndex = 0;
    float maxPhaseGain = 1.0f;
    // The largest |sum| and the largest sum of |coefficient| of any phase, in double precision.
    double dcGain = 1.0;
    double absGain = 1.0;
};

class TruePeakLimiter
{
public:
    TruePeakLimiter();

    // Allocates; lookahead is in samples and at least 1.
    void prepare (double sampleRate, int lookahead);
    void reset() noexcept;

    // Once per processed channel per sample, with the value just written into that channel's wet line.
    void detect (int channel, double chainOut, bool truePeak, float limitThreshold) noexcept;

    // Once per sample after every channel was detected; returns the gain for the samples leaving the delay now.
    double computeGain (float limitThreshold, std::int64_t sampleCounter, bool engageIsExactlyZero) noexcept;

    double getGain() const noexcept { return limiterGain; }
    int getLookahead() const noexcept { return lookahead; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }

private:
    float windowMinimum (float needed, std::int64_t sampleCounter) noexcept;
    int averageSlot (std::int64_t sampleCounter) noexcept;

    std::int32_t lookahead = 66;
    std::vector<float> averageRing;
    std::vector<float> minQueueGain;
    std::vector<std::int64_t> minQueueTime;
    std::int32_t minQueueHead = 0;
    std::int32_t minQueueTail = 0;
    double averageSum = 67.0;
    double limiterGain = 1.0;
    double releaseCoeff = 0.001;
    TruePeakDetector detectors[2];

    float peakLevel = 0.0f;
    // Saves the 64-bit remainder while the counter steps by one, as it does in the chain.
    std::int64_t lastCounter = -1;
    std::int32_t lastSlot = 0;
};

//==============================================================================
// The per-sample paths live here so the chain's inner loop can inline them.

// With m the window's midpoint and r its half range, each phase's sum is m * (sum of c) + sum of c * (x - m),
// so |sum| <= |m| * dcGain + r * absGain and <= |m| * dcGain + sum of w * |x - m|. The slack covers the
// rounding of the float sums, of the bounds themselves and of flushed denormals.
inline double TruePeakDetector::midpointBound (float highest, float lowest, float largest) const noexcept
{
    const float midpoint = 0.5f * (highest + lowest);
    const double halfRange = std::max ((double) highest - (double) midpoint, (double) midpoint - (double) lowest);
    return std::fabs ((double) midpoint) * dcGain + halfRange * absGain + (1e-5 * (double) largest * absGain + 1e-30);
}

inline double TruePeakDetector::weightedBound (float midpoint, double spreadSum, float largest) const noexcept
{
    return std::fabs ((double) midpoint) * dcGain + spreadSum * (1.0 + 1e-5) + (1e-5 * (double) largest * absGain + 1e-30);
}

// Both paths add in the same order, so they give the same bits: per phase, four lanes each summing every
// fourth product from the oldest tap on, then (lane 0 + lane 1) + (lane 2 + lane 3).
#if AURVEL_TRUE_PEAK_SSE2

// Reads the window before the new sample is stored: a vector load over a fresh scalar store would stall.
inline float TruePeakDetector::trueLevel (float newest, float limitThreshold) const noexcept
{
    constexpr int vectors = tapsPerPhase / 4;
    const float* window = history + writeIndex + 1; // the 31 samples before the newest, oldest first

    __m128 x[vectors];
    for (int v = 0; v < vectors - 1; ++v)
        x[v] = _mm_loadu_ps (window + 4 * v);
    const __m128i lastThree = _mm_srli_si128 (_mm_castps_si128 (_mm_loadu_ps (window + 27)), 4);
    x[vectors - 1] = _mm_or_ps (_mm_castsi128_ps (lastThree), _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (_mm_set_ss (newest)), 12)));

    __m128 high = _mm_max_ps (x[0], x[1]);
    __m128 low = _mm_min_ps (x[0], x[1]);
    for (int v = 2; v < vectors; ++v)
    {
        high = _mm_max_ps (high, x[v]);
        low = _mm_min_ps (low, x[v]);
    }
    high = _mm_max_ps (high, _mm_shuffle_ps (high, high, _MM_SHUFFLE (1, 0, 3, 2)));
    low = _mm_min_ps (low, _mm_shuffle_ps (low, low, _MM_SHUFFLE (1, 0, 3, 2)));
    high = _mm_max_ps (high, _mm_shuffle_ps (high, high, _MM_SHUFFLE (2, 3, 0, 1)));
    low = _mm_min_ps (low, _mm_shuffle_ps (low, low, _MM_SHUFFLE (2, 3, 0, 1)));
    const float highest = _mm_cvtss_f32 (high);
    const float lowest = _mm_cvtss_f32 (low);
    const float largest = std::fabs (std::max (highest, -lowest));

    const float bound = largest * maxPhaseGain;
    if (bound < limitThreshold)
        return bound;

    const double nearBound = midpointBound (highest, lowest, largest);
    if (nearBound < (double) limitThreshold)
        return (float) nearBound;

    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const float midpoint = 0.5f * (highest + lowest);
    const __m128 centre = _mm_set1_ps (midpoint);
    __m128 spread = _mm_mul_ps (_mm_load_ps (tapWeights), _mm_and_ps (_mm_sub_ps (x[0], centre), magnitudeMask));
    for (int v = 1; v < vectors; ++v)
        spread = _mm_add_ps (spread, _mm_mul_ps (_mm_load_ps (tapWeights + 4 * v), _mm_and_ps (_mm_sub_ps (x[v], centre), magnitudeMask)));
    spread = _mm_add_ps (spread, _mm_shuffle_ps (spread, spread, _MM_SHUFFLE (1, 0, 3, 2)));
    spread = _mm_add_ps (spread, _mm_shuffle_ps (spread, spread, _MM_SHUFFLE (2, 3, 0, 1)));
    const double farBound = weightedBound (midpoint, (double) _mm_cvtss_f32 (spread), largest);
    if (farBound < (double) limitThreshold)
        return (float) farBound;

    __m128 sums[2];
    for (int group = 0; group < 2; ++group)
    {
        __m128 lanes[4];
        for (int k = 0; k < 4; ++k)
        {
            const float* c = reversedCoeffs[4 * group + k];
            __m128 acc = _mm_mul_ps (_mm_load_ps (c), x[0]);
            for (int v = 1; v < vectors; ++v)
                acc = _mm_add_ps (acc, _mm_mul_ps (_mm_load_ps (c + 4 * v), x[v]));
            lanes[k] = acc;
        }
        _MM_TRANSPOSE4_PS (lanes[0], lanes[1], lanes[2], lanes[3]);
        sums[group] = _mm_add_ps (_mm_add_ps (lanes[0], lanes[1]), _mm_add_ps (lanes[2], lanes[3]));
    }

    __m128 m = _mm_max_ps (_mm_and_ps (sums[0], magnitudeMask), _mm_and_ps (sums[1], magnitudeMask));
    m = _mm_max_ps (m, _mm_shuffle_ps (m, m, _MM_SHUFFLE (1, 0, 3, 2)));
    m = _mm_max_ps (m, _mm_shuffle_ps (m, m, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtss_f32 (m);
}

#else

inline float TruePeakDetector::trueLevel (float newest, float limitThreshold) const noexcept
{
    float window[tapsPerPhase];
    for (int i = 0; i < tapsPerPhase - 1; ++i)
        window[i] = history[writeIndex + 1 + i];
    window[tapsPerPhase - 1] = newest;

    float highest = window[0], lowest = window[0];
    for (const float x : window)
    {
        highest = std::max (highest, x);
        lowest = std::min (lowest, x);
    }
    const float largest = std::fabs (std::max (highest, -lowest));

    const float bound = largest * maxPhaseGain;
    if (bound < limitThreshold)
        return bound;

    const double nearBound = midpointBound (highest, lowest, largest);
    if (nearBound < (double) limitThreshold)
        return (float) nearBound;

    const float midpoint = 0.5f * (highest + lowest);
    float spread = 0.0f;
    for (int i = 0; i < tapsPerPhase; ++i)
        spread += tapWeights[i] * std::fabs (window[i] - midpoint);
    const double farBound = weightedBound (midpoint, (double) spread, largest);
    if (farBound < (double) limitThreshold)
        return (float) farBound;

    float peak = 0.0f;
    for (int p = 0; p < numPhases; ++p)
    {
        float lanes[4];
        for (int l = 0; l < 4; ++l)
        {
            lanes[l] = reversedCoeffs[p][l] * window[l];
            for (int i = 4 + l; i < tapsPerPhase; i += 4)
                lanes[l] += reversedCoeffs[p][i] * window[i];
        }
        const float v = std::fabs ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
        peak = (v > peak || std::isnan (v)) ? v : peak;
    }
    return peak;
}

#endif

inline float TruePeakDetector::process (float sample, bool truePeak, float limitThreshold) noexcept
{
    // A NaN from overflowing arithmetic counts as the loudest possible sample, so no maximum can drop it.
    const float stored = std::isnan (sample) ? std::numeric_limits<float>::infinity() : sample;
    const float level = truePeak ? trueLevel (stored, limitThreshold)
                                 : std::fabs (history[(writeIndex - lookback) & (historyLength - 1)]);

    history[writeIndex] = stored;
    history[writeIndex + historyLength] = stored;
    writeIndex = (writeIndex + 1) & (historyLength - 1);

    // An infinity in the window makes every phase infinite or NaN; either reads as the loudest level.
    return std::isnan (level) ? std::numeric_limits<float>::infinity() : level;
}

inline void TruePeakLimiter::detect (int channel, double chainOut, bool truePeak, float limitThreshold) noexcept
{
    const float level = detectors[channel > 0 ? 1 : 0].process ((float) chainOut, truePeak, limitThreshold);
    if (level > peakLevel)
        peakLevel = level;
}

inline int TruePeakLimiter::averageSlot (std::int64_t sampleCounter) noexcept
{
    const std::int32_t length = lookahead + 1;
    if (sampleCounter == lastCounter + 1)
    {
        lastSlot = (lastSlot + 1 == length) ? 0 : lastSlot + 1;
    }
    else
    {
        const std::int64_t r = sampleCounter % length;
        lastSlot = (std::int32_t) (r < 0 ? r + length : r);
    }
    lastCounter = sampleCounter;
    return lastSlot;
}

inline float TruePeakLimiter::windowMinimum (float needed, std::int64_t sampleCounter) noexcept
{
    const std::int32_t size = lookahead + 4;

    while (minQueueHead != minQueueTail)
    {
        const std::int32_t back = (minQueueTail == 0 ? size : minQueueTail) - 1;
        if (minQueueGain[(size_t) back] < needed)
            break;
        minQueueTail = back;
    }

    minQueueGain[(size_t) minQueueTail] = needed;
    minQueueTime[(size_t) minQueueTail] = sampleCounter;
    minQueueTail = (minQueueTail + 1 == size) ? 0 : minQueueTail + 1;

    const std::int64_t oldestKept = sampleCounter - (lookahead + 1);
    while (minQueueTime[(size_t) minQueueHead] <= oldestKept)
        minQueueHead = (minQueueHead + 1 == size) ? 0 : minQueueHead + 1;

    return minQueueGain[(size_t) minQueueHead];
}

inline double TruePeakLimiter::computeGain (float limitThreshold, std::int64_t sampleCounter, bool engageIsExactlyZero) noexcept
{
    const float needed = peakLevel > limitThreshold ? limitThreshold / peakLevel : 1.0f;
    peakLevel = 0.0f;

    const float windowMin = windowMinimum (needed, sampleCounter);

    const int slot = averageSlot (sampleCounter);
    averageSum += (double) windowMin - (double) averageRing[(size_t) slot];
    averageRing[(size_t) slot] = windowMin;
    // The running sum carries rounding residue; the mean of gains in [0, 1] must stay there.
    const double target = std::clamp (averageSum / (double) (lookahead + 1), 0.0, 1.0);

    if (limiterGain > target)
        limiterGain = target;
    else
        limiterGain += (target - limiterGain) * releaseCoeff;

    if (engageIsExactlyZero)
        limiterGain = 1.0;

    return limiterGain;
}

} // namespace aurvel
