#pragma once

// The last gain stage: a stereo-linked lookahead limiter that keeps the signal under
// its threshold, watching either the samples or the signal between them through an
// 8-times polyphase interpolator.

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

    void setPhaseCoefficient (int phase, int tap, float value) noexcept;

    float phaseCoeffs[numPhases][tapsPerPhase];
    // Each phase oldest tap first, to run along the history's contiguous window.
    alignas (16) float reversedCoeffs[numPhases][tapsPerPhase];
    // Every sample is written twice, 32 apart, so the last 32 always lie contiguous from writeIndex on.
    alignas (16) float history[2 * historyLength];
    std::int32_t writeIndex = 0;
    float maxPhaseGain = 1.0f;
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

    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_and_ps (x[0], magnitudeMask);
    __m128 b = _mm_and_ps (x[1], magnitudeMask);
    for (int v = 2; v < vectors; v += 2)
    {
        a = _mm_max_ps (a, _mm_and_ps (x[v], magnitudeMask));
        b = _mm_max_ps (b, _mm_and_ps (x[v + 1], magnitudeMask));
    }
    a = _mm_max_ps (a, b);
    a = _mm_max_ps (a, _mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 0, 3, 2)));
    a = _mm_max_ps (a, _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1)));

    const float bound = _mm_cvtss_f32 (a) * maxPhaseGain;
    if (bound < limitThreshold)
        return bound;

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

    float largest = 0.0f;
    for (const float x : window)
        largest = std::max (largest, std::fabs (x));

    const float bound = largest * maxPhaseGain;
    if (bound < limitThreshold)
        return bound;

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
