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
    static constexpr int maxRun = 32;

    TruePeakDetector() noexcept;

    void design();
    void clear() noexcept;

    float process (float sample, bool truePeak, float limitThreshold) noexcept;

    // A run of up to maxRun samples, samples[i * stride]: levels[i] is what process would return for each.
    void process (const float* samples, int numSamples, bool truePeak, float limitThreshold, float* levels,
                  int stride = 1) noexcept;

    // The interpolation's kernel (TruePeakKernel.h) for one set's register width.
    struct Kernels
    {
        float (*phasePeak) (const float* grouped, const float* window) noexcept;
        int lanes;
    };

    // The baseline's until told otherwise; every set gives the same bits.
    void useKernels (const Kernels& chosen) noexcept;

    float getMaxPhaseGain() const noexcept { return maxPhaseGain; }
    float getPhaseCoefficient (int phase, int tap) const noexcept { return phaseCoeffs[phase][tap]; }

private:
    // The level of the 32 samples window[0] (oldest) to window[31] (newest), whose extremes
    // are highest and lowest; the plain bound settles most samples, the rest goes on to slowLevel.
    float windowLevel (const float* window, float highest, float lowest, float limitThreshold) const noexcept
    {
        const float largest = std::fabs (std::max (highest, -lowest));
        const float bound = largest * maxPhaseGain;
        if (bound < limitThreshold)
            return bound;
        const float nearBound = midpointBound (highest, lowest, largest);
        if (nearBound < limitThreshold)
            return nearBound;
        return slowLevel (window, highest, lowest, largest, limitThreshold);
    }

    float slowLevel (const float* window, float highest, float lowest, float largest,
                     float limitThreshold) const noexcept;

    // windowLevel for the run's samples from the suffix extremes of the samples before it.
    void extremeLevels (const float* buffer, const float* suffixHighest, const float* suffixLowest, int numSamples,
                        float limitThreshold, float* levels) const noexcept;

    // Each phase's sum is m * (sum of c) + sum of c * (x - m) for the window's midpoint m, so it is at
    // most |m| * dcGain + (half range) * absGain and at most |m| * dcGain + sum of w * |x - m|, which on
    // loud material settle most samples below the threshold, with slack for every rounding and flushed denormals.
    float midpointBound (float highest, float lowest, float largest) const noexcept
    {
        const float midpoint = 0.5f * (highest + lowest);
        const float halfRange = std::max (highest - midpoint, midpoint - lowest);
        return (std::fabs (midpoint) * dcGainAbove + halfRange * absGainAbove) * 1.0001f +
               (1e-5f * largest * absGainAbove + 1e-30f);
    }

    double weightedBound (float midpoint, double spreadSum, float largest) const noexcept;

    void store (float stored) noexcept
    {
        history[writeIndex] = stored;
        history[writeIndex + historyLength] = stored;
        writeIndex = (writeIndex + 1) & (historyLength - 1);
    }

    void setPhaseCoefficient (int phase, int tap, float value) noexcept;
    void updateBoundGains() noexcept;

    float phaseCoeffs[numPhases][tapsPerPhase];
    // Each phase oldest tap first, to run along the window.
    alignas (16) float reversedCoeffs[numPhases][tapsPerPhase];
    // reversedCoeffs as the kernel reads them.
    alignas (64) float groupedCoeffs[numPhases * tapsPerPhase];
    const Kernels* kernels;
    // Per tap, oldest first, the largest |coefficient| of any phase.
    alignas (16) float tapWeights[tapsPerPhase];
    // Every sample is written twice, 32 apart, so the last 32 always lie contiguous from writeIndex on.
    alignas (16) float history[2 * historyLength];
    std::int32_t writeIndex = 0;
    float maxPhaseGain = 1.0f;
    // The largest |sum| and the largest sum of |coefficient| of any phase, in double precision and as the floats just
    // above.
    double dcGain = 1.0;
    double absGain = 1.0;
    float dcGainAbove = 1.0f;
    float absGainAbove = 1.0f;
};

class TruePeakLimiter
{
public:
    TruePeakLimiter();

    // Allocates; lookahead is in samples and at least 1.
    void prepare (double sampleRate, int lookahead);

    // The detectors' interpolation kernel, the baseline's until then.
    void useKernels (const TruePeakDetector::Kernels& kernels) noexcept
    {
        for (auto& detector : detectors)
            detector.useKernels (kernels);
    }
    void reset() noexcept;

    // Once per processed channel per sample, with the value just written into that channel's wet line.
    void detect (int channel, double chainOut, bool truePeak, float limitThreshold) noexcept;

    // Once per sample after every channel was detected; returns the gain for the samples leaving the delay now.
    double computeGain (float limitThreshold, std::int64_t sampleCounter, bool engageIsExactlyZero) noexcept;

    // The same for a run of up to TruePeakDetector::maxRun samples of each processed channel:
    // peaks[i] becomes sample i's detector value, to be passed on to computeGain one by one.
    void detect (const float* const* chainOut, int numChannels, int numSamples, bool truePeak, float limitThreshold,
                 float* peaks) noexcept;

    // The same with the channels interleaved, chainOut[i * stride + channel].
    void detect (const float* chainOut, int stride, int numChannels, int numSamples, bool truePeak,
                 float limitThreshold, float* peaks) noexcept;
    double computeGain (float peak, float limitThreshold, std::int64_t sampleCounter,
                        bool engageIsExactlyZero) noexcept;

    // computeGain over a run whose counters step by one from firstCounter, engage[i] being exactly 0 or not.
    void computeGains (const float* peaks, int numSamples, float limitThreshold, std::int64_t firstCounter,
                       const double* engage, double* gains) noexcept;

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

inline float TruePeakDetector::process (float sample, bool truePeak, float limitThreshold) noexcept
{
    // A NaN from overflowing arithmetic counts as the loudest possible sample, so no maximum can drop it.
    const float stored = std::isnan (sample) ? std::numeric_limits<float>::infinity() : sample;
    float level;
    if (truePeak)
    {
        float window[tapsPerPhase];
        for (int i = 0; i < tapsPerPhase - 1; ++i)
            window[i] = history[writeIndex + 1 + i];
        window[tapsPerPhase - 1] = stored;
        float highest = stored, lowest = stored;
        for (const float x : window)
        {
            highest = std::max (highest, x);
            lowest = std::min (lowest, x);
        }
        level = windowLevel (window, highest, lowest, limitThreshold);
    }
    else
    {
        level = std::fabs (history[(writeIndex - lookback) & (historyLength - 1)]);
    }
    store (stored);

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

inline double TruePeakLimiter::computeGain (float limitThreshold, std::int64_t sampleCounter,
                                            bool engageIsExactlyZero) noexcept
{
    const float peak = peakLevel;
    peakLevel = 0.0f;
    return computeGain (peak, limitThreshold, sampleCounter, engageIsExactlyZero);
}

inline double TruePeakLimiter::computeGain (float peak, float limitThreshold, std::int64_t sampleCounter,
                                            bool engageIsExactlyZero) noexcept
{
    const float needed = peak > limitThreshold ? limitThreshold / peak : 1.0f;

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
