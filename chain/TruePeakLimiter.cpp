#include "TruePeakLimiter.h"

#include "ExactMath.h"
#include <algorithm>

#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define AURVEL_TRUE_PEAK_SSE2 1
#include <emmintrin.h>
#else
#define AURVEL_TRUE_PEAK_SSE2 0
#endif

namespace aurvel
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950288;
constexpr double kaiserBeta = 8.0;
constexpr int numTaps = TruePeakDetector::numPhases * TruePeakDetector::tapsPerPhase;
constexpr double releaseSeconds = 0.15;

// Zeroth-order modified Bessel function by its power series, thirty terms.
double besselI0 (double z) noexcept
{
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 30; ++k)
    {
        term *= (z / 2.0) / (double) k;
        sum += term * term;
    }
    return sum;
}
} // namespace

TruePeakDetector::TruePeakDetector() noexcept
{
    // Until designed, every phase passes the sample 16 steps back, as peak mode reads it.
    for (int p = 0; p < numPhases; ++p)
        for (int j = 0; j < tapsPerPhase; ++j)
            setPhaseCoefficient (p, j, (j == lookback) ? 1.0f : 0.0f);

    updateBoundGains();
    clear();
}

void TruePeakDetector::design()
{
    double taps[numTaps];
    double sum = 0.0;
    const double windowNorm = besselI0 (kaiserBeta);

    for (int i = 0; i < numTaps; ++i)
    {
        const double x = ((double) i - 127.5) / 8.0;
        const double sinc = std::abs (x) < 1e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double m = 2.0 * (double) i / 255.0 - 1.0;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - m * m))) / windowNorm;
        taps[i] = sinc * window;
        sum += taps[i];
    }

    float largest = 0.0f;
    for (int p = 0; p < numPhases; ++p)
    {
        float phaseGain = 0.0f;
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            setPhaseCoefficient (p, j, (float) (taps[8 * j + p] * 8.0 / sum));
            phaseGain += std::fabs (phaseCoeffs[p][j]);
        }
        largest = std::max (largest, phaseGain);
    }
    maxPhaseGain = largest;

    updateBoundGains();
    clear();
}

void TruePeakDetector::updateBoundGains() noexcept
{
    dcGain = 0.0;
    absGain = 0.0;
    std::fill (std::begin (tapWeights), std::end (tapWeights), 0.0f);
    for (int p = 0; p < numPhases; ++p)
    {
        double sum = 0.0, magnitudes = 0.0;
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            sum += (double) reversedCoeffs[p][j];
            magnitudes += std::fabs ((double) reversedCoeffs[p][j]);
            tapWeights[j] = std::max (tapWeights[j], std::fabs (reversedCoeffs[p][j]));
        }
        dcGain = std::max (dcGain, std::fabs (sum));
        absGain = std::max (absGain, magnitudes);
    }

    const auto floatAbove = [] (double x)
    {
        const float f = (float) x;
        return (double) f >= x ? f : std::nextafter (f, std::numeric_limits<float>::infinity());
    };
    dcGainAbove = floatAbove (dcGain);
    absGainAbove = floatAbove (absGain);
}

double TruePeakDetector::weightedBound (float midpoint, double spreadSum, float largest) const noexcept
{
    return std::fabs ((double) midpoint) * dcGain + spreadSum * (1.0 + 1e-5) +
           (1e-5 * (double) largest * absGain + 1e-30);
}

// Both paths add in the same order, so they give the same bits: per phase, four lanes each summing every
// fourth product from the oldest tap on, then (lane 0 + lane 1) + (lane 2 + lane 3).
#if AURVEL_TRUE_PEAK_SSE2

float TruePeakDetector::slowLevel (const float* window, float highest, float lowest, float largest,
                                   float limitThreshold) const noexcept
{
    constexpr int vectors = tapsPerPhase / 4;
    __m128 x[vectors];
    for (int v = 0; v < vectors; ++v)
        x[v] = _mm_loadu_ps (window + 4 * v);

    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const float midpoint = 0.5f * (highest + lowest);
    const __m128 centre = _mm_set1_ps (midpoint);
    __m128 spread = _mm_mul_ps (_mm_load_ps (tapWeights), _mm_and_ps (_mm_sub_ps (x[0], centre), magnitudeMask));
    for (int v = 1; v < vectors; ++v)
        spread = _mm_add_ps (spread, _mm_mul_ps (_mm_load_ps (tapWeights + 4 * v),
                                                 _mm_and_ps (_mm_sub_ps (x[v], centre), magnitudeMask)));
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

float TruePeakDetector::slowLevel (const float* window, float highest, float lowest, float largest,
                                   float limitThreshold) const noexcept
{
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

void TruePeakDetector::process (const float* samples, int numSamples, bool truePeak, float limitThreshold,
                                float* levels, int stride) noexcept
{
    // The 31 samples before the run, then the run, so sample i's window starts at buffer[i]; the slots past the run are
    // padding.
    constexpr int earlier = historyLength - 1;
    alignas (16) float buffer[earlier + maxRun + 4]{};
    std::copy (history + writeIndex + 1, history + writeIndex + 1 + earlier, buffer);
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i * stride];
        buffer[earlier + i] = std::isnan (x) ? std::numeric_limits<float>::infinity() : x;
    }

    if (truePeak)
    {
        // The window's extremes from those of its older part (a suffix of the earlier samples)
        // and its newer part (a prefix of the run), each built up once.
        constexpr float inf = std::numeric_limits<float>::infinity();
        float suffixHighest[maxRun + 4], suffixLowest[maxRun + 4];
        std::fill (std::begin (suffixHighest) + earlier, std::end (suffixHighest), -inf);
        std::fill (std::begin (suffixLowest) + earlier, std::end (suffixLowest), inf);
        float high = buffer[earlier - 1], low = buffer[earlier - 1];
        for (int j = earlier - 1; j >= 0; --j)
        {
            high = std::max (high, buffer[j]);
            low = std::min (low, buffer[j]);
            suffixHighest[j] = high;
            suffixLowest[j] = low;
        }
        extremeLevels (buffer, suffixHighest, suffixLowest, numSamples, limitThreshold, levels);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            levels[i] = std::fabs (buffer[earlier + i - lookback]);
    }

    // The last 32 samples, oldest first, become the history, as storing them one by one would leave it.
    std::copy (buffer + numSamples - 1, buffer + numSamples - 1 + historyLength, history);
    std::copy (buffer + numSamples - 1, buffer + numSamples - 1 + historyLength, history + historyLength);
    writeIndex = 0;
}

#if AURVEL_TRUE_PEAK_SSE2

// Four samples at a time: the running extremes, both cheap bounds, and slowLevel only for the samples they leave open.
void TruePeakDetector::extremeLevels (const float* buffer, const float* suffixHighest, const float* suffixLowest,
                                      int numSamples, float limitThreshold, float* levels) const noexcept
{
    constexpr int earlier = historyLength - 1;
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 threshold = _mm_set1_ps (limitThreshold);
    const __m128 gain = _mm_set1_ps (maxPhaseGain);
    const __m128 dc = _mm_set1_ps (dcGainAbove), magnitudes = _mm_set1_ps (absGainAbove);
    __m128 carryHigh = _mm_set1_ps (buffer[earlier]), carryLow = carryHigh;

    for (int i = 0; i < numSamples; i += 4)
    {
        const __m128 x = _mm_loadu_ps (buffer + earlier + i);
        __m128 high = _mm_max_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 1, 0, 0)));
        __m128 low = _mm_min_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 1, 0, 0)));
        high = _mm_max_ps (_mm_max_ps (high, _mm_shuffle_ps (high, high, _MM_SHUFFLE (1, 0, 0, 0))), carryHigh);
        low = _mm_min_ps (_mm_min_ps (low, _mm_shuffle_ps (low, low, _MM_SHUFFLE (1, 0, 0, 0))), carryLow);
        carryHigh = _mm_shuffle_ps (high, high, _MM_SHUFFLE (3, 3, 3, 3));
        carryLow = _mm_shuffle_ps (low, low, _MM_SHUFFLE (3, 3, 3, 3));

        const __m128 highest = _mm_max_ps (_mm_loadu_ps (suffixHighest + i), high);
        const __m128 lowest = _mm_min_ps (_mm_loadu_ps (suffixLowest + i), low);

        // windowLevel and midpointBound, operation for operation.
        const __m128 largest = _mm_and_ps (_mm_max_ps (highest, _mm_xor_ps (lowest, sign)), magnitudeMask);
        const __m128 bound = _mm_mul_ps (largest, gain);
        const __m128 midpoint = _mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (highest, lowest));
        const __m128 halfRange = _mm_max_ps (_mm_sub_ps (highest, midpoint), _mm_sub_ps (midpoint, lowest));
        const __m128 nearBound = _mm_add_ps (
            _mm_mul_ps (
                _mm_add_ps (_mm_mul_ps (_mm_and_ps (midpoint, magnitudeMask), dc), _mm_mul_ps (halfRange, magnitudes)),
                _mm_set1_ps (1.0001f)),
            _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (1e-5f), largest), magnitudes), _mm_set1_ps (1e-30f)));

        const __m128 boundBelow = _mm_cmplt_ps (bound, threshold);
        const __m128 nearBelow = _mm_cmplt_ps (nearBound, threshold);
        const __m128 level = _mm_or_ps (_mm_and_ps (boundBelow, bound), _mm_andnot_ps (boundBelow, nearBound));

        alignas (16) float out[4];
        _mm_store_ps (out, level);
        const int open = ~_mm_movemask_ps (_mm_or_ps (boundBelow, nearBelow)) & 15;
        const int valid = numSamples - i < 4 ? (1 << (numSamples - i)) - 1 : 15;
        if ((open & valid) != 0)
        {
            alignas (16) float h[4], l[4], m[4];
            _mm_store_ps (h, highest);
            _mm_store_ps (l, lowest);
            _mm_store_ps (m, largest);
            for (int k = 0; k < 4; ++k)
                if ((open & valid) & (1 << k))
                {
                    const float v = slowLevel (buffer + i + k, h[k], l[k], m[k], limitThreshold);
                    out[k] = std::isnan (v) ? std::numeric_limits<float>::infinity() : v;
                }
        }
        for (int k = 0; k < 4 && i + k < numSamples; ++k)
            levels[i + k] = out[k];
    }
}

#else

void TruePeakDetector::extremeLevels (const float* buffer, const float* suffixHighest, const float* suffixLowest,
                                      int numSamples, float limitThreshold, float* levels) const noexcept
{
    constexpr int earlier = historyLength - 1;
    float prefixHighest = buffer[earlier], prefixLowest = buffer[earlier];
    for (int i = 0; i < numSamples; ++i)
    {
        prefixHighest = std::max (prefixHighest, buffer[earlier + i]);
        prefixLowest = std::min (prefixLowest, buffer[earlier + i]);
        const float highest = std::max (suffixHighest[i], prefixHighest);
        const float lowest = std::min (suffixLowest[i], prefixLowest);
        const float level = windowLevel (buffer + i, highest, lowest, limitThreshold);
        levels[i] = std::isnan (level) ? std::numeric_limits<float>::infinity() : level;
    }
}

#endif

void TruePeakDetector::setPhaseCoefficient (int phase, int tap, float value) noexcept
{
    phaseCoeffs[phase][tap] = value;
    reversedCoeffs[phase][tapsPerPhase - 1 - tap] = value;
}

void TruePeakDetector::clear() noexcept
{
    std::fill (std::begin (history), std::end (history), 0.0f);
    writeIndex = 0;
}

//==============================================================================
TruePeakLimiter::TruePeakLimiter()
{
    // Sized for the default lookahead so that a limiter used before prepare stays in bounds.
    averageRing.assign ((size_t) lookahead + 1, 1.0f);
    minQueueGain.assign ((size_t) lookahead + 4, 1.0f);
    minQueueTime.assign ((size_t) lookahead + 4, 0);
    reset();
}

void TruePeakLimiter::prepare (double sampleRate, int newLookahead)
{
    lookahead = std::max (1, newLookahead);
    averageRing.assign ((size_t) lookahead + 1, 1.0f);
    minQueueGain.assign ((size_t) lookahead + 4, 1.0f);
    minQueueTime.assign ((size_t) lookahead + 4, 0);

    for (auto& detector : detectors)
        detector.design();

    releaseCoeff = 1.0 - exactExp (-1.0 / (releaseSeconds * sampleRate));
    reset();
}

void TruePeakLimiter::detect (const float* const* chainOut, int numChannels, int numSamples, bool truePeak,
                              float limitThreshold, float* peaks) noexcept
{
    std::fill_n (peaks, numSamples, 0.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float levels[TruePeakDetector::maxRun];
        detectors[ch > 0 ? 1 : 0].process (chainOut[ch], numSamples, truePeak, limitThreshold, levels);
        for (int i = 0; i < numSamples; ++i)
            if (levels[i] > peaks[i])
                peaks[i] = levels[i];
    }
}

void TruePeakLimiter::computeGains (const float* peaks, int numSamples, float limitThreshold, std::int64_t firstCounter,
                                    const double* engage, double* gains) noexcept
{
    if (numSamples <= 0)
        return;

    // computeGain step for step, with the queue, the ring and the running values held in locals.
    const std::int32_t size = lookahead + 4;
    const std::int32_t length = lookahead + 1;
    float* const queueGain = minQueueGain.data();
    std::int64_t* const queueTime = minQueueTime.data();
    float* const ring = averageRing.data();
    std::int32_t head = minQueueHead, tail = minQueueTail;
    std::int32_t slot = averageSlot (firstCounter);
    double sum = averageSum, gain = limiterGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const std::int64_t counter = firstCounter + i;
        const float peak = peaks[i];
        const float needed = peak > limitThreshold ? limitThreshold / peak : 1.0f;

        while (head != tail)
        {
            const std::int32_t back = (tail == 0 ? size : tail) - 1;
            if (queueGain[back] < needed)
                break;
            tail = back;
        }
        queueGain[tail] = needed;
        queueTime[tail] = counter;
        tail = (tail + 1 == size) ? 0 : tail + 1;
        const std::int64_t oldestKept = counter - length;
        while (queueTime[head] <= oldestKept)
            head = (head + 1 == size) ? 0 : head + 1;
        const float windowMin = queueGain[head];

        if (i > 0)
            slot = (slot + 1 == length) ? 0 : slot + 1;
        sum += (double) windowMin - (double) ring[slot];
        ring[slot] = windowMin;
        const double target = std::clamp (sum / (double) length, 0.0, 1.0);

        if (gain > target)
            gain = target;
        else
            gain += (target - gain) * releaseCoeff;
        if (engage[i] == 0.0)
            gain = 1.0;
        gains[i] = gain;
    }

    minQueueHead = head;
    minQueueTail = tail;
    averageSum = sum;
    limiterGain = gain;
    lastCounter = firstCounter + numSamples - 1;
    lastSlot = slot;
}

void TruePeakLimiter::detect (const float* chainOut, int stride, int numChannels, int numSamples, bool truePeak,
                              float limitThreshold, float* peaks) noexcept
{
    std::fill_n (peaks, numSamples, 0.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float levels[TruePeakDetector::maxRun];
        detectors[ch > 0 ? 1 : 0].process (chainOut + ch, numSamples, truePeak, limitThreshold, levels, stride);
        for (int i = 0; i < numSamples; ++i)
            if (levels[i] > peaks[i])
                peaks[i] = levels[i];
    }
}

void TruePeakLimiter::reset() noexcept
{
    minQueueHead = 0;
    minQueueTail = 0;
    std::fill (averageRing.begin(), averageRing.end(), 1.0f);
    averageSum = (double) lookahead + 1.0;
    limiterGain = 1.0;
    peakLevel = 0.0f;
    lastCounter = -1;
    lastSlot = lookahead; // so that counter 0 lands in slot 0

    for (auto& detector : detectors)
        detector.clear();
}

} // namespace aurvel
