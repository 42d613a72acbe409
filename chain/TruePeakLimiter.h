#pragma once

// The last gain stage: a stereo-linked lookahead limiter that keeps the signal under
// its threshold, watching either the samples or the signal between them through an
// 8-times polyphase interpolator.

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

    TruePeakDetector() noexcept;

    void design();
    void clear() noexcept;

    float process (float sample, bool truePeak, float limitThreshold) noexcept;

    float getMaxPhaseGain() const noexcept { return maxPhaseGain; }
    float getPhaseCoefficient (int phase, int tap) const noexcept { return phaseCoeffs[phase][tap]; }

private:
    float largestMagnitude() const noexcept;
    float interpolatedPeak (int newest) const noexcept;

    float phaseCoeffs[numPhases][tapsPerPhase];
    // The same coefficients tap-major, so the eight phases are summed side by side.
    alignas (32) float tapMajorCoeffs[tapsPerPhase][numPhases];
    alignas (32) float history[historyLength];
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

inline float TruePeakDetector::largestMagnitude() const noexcept
{
    // Eight independent lanes in the max instruction's own operand order vectorise without fast-math.
    float lanes[8];
    for (int k = 0; k < 8; ++k)
        lanes[k] = std::fabs (history[k]);

    for (int i = 8; i < historyLength; i += 8)
        for (int k = 0; k < 8; ++k)
        {
            const float v = std::fabs (history[i + k]);
            lanes[k] = lanes[k] > v ? lanes[k] : v;
        }

    float m = lanes[0];
    for (int k = 1; k < 8; ++k)
        m = m > lanes[k] ? m : lanes[k];
    return m;
}

inline float TruePeakDetector::interpolatedPeak (int newest) const noexcept
{
    alignas (32) float sums[numPhases] = {};
    for (int j = 0; j < tapsPerPhase; ++j)
    {
        const float x = history[(newest - j) & (historyLength - 1)];
        for (int p = 0; p < numPhases; ++p)
            sums[p] += tapMajorCoeffs[j][p] * x;
    }

    float peak = std::fabs (sums[0]);
    for (int p = 1; p < numPhases; ++p)
    {
        const float v = std::fabs (sums[p]);
        peak = peak > v ? peak : v;
    }
    return peak;
}

inline float TruePeakDetector::process (float sample, bool truePeak, float limitThreshold) noexcept
{
    const int newest = writeIndex;
    history[newest] = sample;
    writeIndex = (writeIndex + 1) & (historyLength - 1);

    if (! truePeak)
        return std::fabs (history[(newest - lookback) & (historyLength - 1)]);

    const float bound = largestMagnitude() * maxPhaseGain;
    if (bound < limitThreshold)
        return bound;

    const float level = interpolatedPeak (newest);
    // Overflowing input (inf - inf) must read as the loudest possible level, not slip past the limiter.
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
