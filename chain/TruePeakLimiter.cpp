/*
 * Turns each channel's samples into peak levels and those levels into a smoothed gain that lowers
 * the signal ahead of a peak. The detector keeps 32 samples of history per channel and reports
 * either a past sample's magnitude or the largest of eight interpolated values, trying cheap upper
 * bounds before the full interpolation. The limiter takes the louder channel's level, finds the
 * lowest gain needed over its lookahead window, averages those minima and applies a slow release.
 * For a run, detect has to come before computeGains, and prepare before either, since it designs
 * the interpolator and sets the release for the sample rate.
 */
#include "TruePeakLimiter.h"

#include "ExactMath.h"
#include <algorithm>

#include <cmath>
#include <limits>

#include "TruePeakKernel.h"
#include "simd/Sse2Ops.h"

namespace aurvel
{
namespace
{
using F = Sse2Ops::Floats;

// Detectors keep only a pointer to their kernel table, so this one lives at namespace scope and
// outlasts them.
const TruePeakDetector::Kernels baselineDetectorKernels{&kernels::truePeakPhasePeak<F>, F::lanes};

constexpr double pi = 3.14159265358979323846264338327950288;
constexpr double kaiserBeta = 8.0;
constexpr int numTaps = TruePeakDetector::numPhases * TruePeakDetector::tapsPerPhase;
constexpr double releaseSeconds = 0.15;

// Zeroth-order modified Bessel function by its power series, thirty terms.
double besselI0 (double z) noexcept
{
    // term holds (z/2)^k / k! and its square is what gets summed. At z = 8 the last term is about
    // 3e-14 before squaring, far below what a double sum can register.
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

// The kernel pointer is set in the initialiser list because updateBoundGains reads the lane count
// through it.
TruePeakDetector::TruePeakDetector() noexcept : kernels (&baselineDetectorKernels)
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
    // A Kaiser-windowed sinc of 256 taps at eight times the sample rate, split into eight phases
    // of 32 taps. The centre falls between taps 127 and 128, so the phases lie at odd sixteenths
    // between two samples: phase 0 is 15.9375 steps back and phase 7 is 15.0625.
    double taps[numTaps];
    double sum = 0.0;
    const double windowNorm = besselI0 (kaiserBeta);

    for (int i = 0; i < numTaps; ++i)
    {
        const double x = ((double) i - 127.5) / 8.0;
        const double sinc = std::abs (x) < 1e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double m = 2.0 * (double) i / 255.0 - 1.0;
        // Rounding could push 1 - m * m slightly below zero at the window's ends, hence the floor
        // before the square root.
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
            // Phase p takes every eighth tap from p on, so phase 3's tap 2 is taps[19]. Dividing
            // by sum and multiplying by 8 makes the phases' own sums average 1, which keeps a
            // steady signal near its level.
            setPhaseCoefficient (p, j, (float) (taps[8 * j + p] * 8.0 / sum));
            phaseGain += std::fabs (phaseCoeffs[p][j]);
        }
        largest = std::max (largest, phaseGain);
    }
    // No phase's output can exceed the window's largest magnitude times this gain, rounding aside;
    // the first and cheapest bound rests on that.
    maxPhaseGain = largest;

    updateBoundGains();
    clear();
}

// The grouped layout depends on the lane count, so the pointer and groupedCoeffs have to change
// together. The bound gains come from the ungrouped coefficients and stay valid.
void TruePeakDetector::useKernels (const Kernels& chosen) noexcept
{
    kernels = &chosen;
    kernels::groupPhaseCoefficients (reversedCoeffs, kernels->lanes, groupedCoeffs);
}

// Has to run after any change of coefficients, because setPhaseCoefficient leaves the kernel's
// layout and the bounds as they were.
void TruePeakDetector::updateBoundGains() noexcept
{
    kernels::groupPhaseCoefficients (reversedCoeffs, kernels->lanes, groupedCoeffs);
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

    // Conversion to float rounds to nearest and may land below the double; stepping up one float
    // then keeps the value usable as an upper bound.
    const auto floatAbove = [] (double x)
    {
        const float f = (float) x;
        return (double) f >= x ? f : std::nextafter (f, std::numeric_limits<float>::infinity());
    };
    dcGainAbove = floatAbove (dcGain);
    absGainAbove = floatAbove (absGain);
}

// The spread was summed in single precision, so it is widened by a relative 1e-5; the last bracket
// adds slack that grows with the window's loudness.
double TruePeakDetector::weightedBound (float midpoint, double spreadSum, float largest) const noexcept
{
    return std::fabs ((double) midpoint) * dcGain + spreadSum * (1.0 + 1e-5) +
           (1e-5 * (double) largest * absGain + 1e-30);
}

// Tries a tighter bound that weighs each sample's distance from the midpoint by its tap, and runs
// the interpolation only if that also fails. A returned bound may overstate the level, but it
// stays at or under the threshold, where computeGains asks for no reduction.
float TruePeakDetector::slowLevel (const float* window, float highest, float lowest, float largest,
                                   float limitThreshold) const noexcept
{
    constexpr int vectors = tapsPerPhase / 4;
    F::V x[vectors];
    for (int v = 0; v < vectors; ++v)
        x[v] = F::load (window + 4 * v);

    const F::V magnitudeMask = F::magnitudeMask();
    const float midpoint = 0.5f * (highest + lowest);
    const F::V centre = F::set (midpoint);
    F::V spread = F::mul (F::loadAligned (tapWeights), F::andBits (F::sub (x[0], centre), magnitudeMask));
    for (int v = 1; v < vectors; ++v)
        spread = F::add (
            spread, F::mul (F::loadAligned (tapWeights + 4 * v), F::andBits (F::sub (x[v], centre), magnitudeMask)));
    // Two folds add the four lane sums together, leaving the total in the first lane.
    spread = F::add (spread, F::halvesSwapped (spread));
    spread = F::add (spread, F::neighboursSwapped (spread));
    const double farBound = weightedBound (midpoint, (double) F::first (spread), largest);
    // A NaN bound fails this comparison and so falls through to the kernel.
    if (farBound < (double) limitThreshold)
        return (float) farBound;

    return kernels->phasePeak (groupedCoeffs, window);
}

// Takes 1 to maxRun samples; the buffer is sized for that, and the history copy at the end starts
// at buffer[numSamples - 1].
void TruePeakDetector::process (const float* samples, int numSamples, bool truePeak, float limitThreshold,
                                float* levels, int stride) noexcept
{
    // The 31 samples before the run, then the run, so sample i's window starts at buffer[i]; the slots past the run are
    // padding.
    constexpr int earlier = historyLength - 1;
    alignas (16) float buffer[earlier + maxRun + 4]{};
    // writeIndex points at the oldest of the 32 stored samples, which the first new sample pushes
    // out, so copying starts one later.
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
        // Sample i's window is buffer[i] to buffer[i + 31]. For i = 5 that is 26 earlier samples,
        // covered by suffix entry 5, and 6 new ones. Entries from 31 on have no earlier samples
        // and hold infinities that any maximum or minimum ignores, which also covers loads of four
        // past the end.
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
    // Index 0 now marks the oldest sample, and both halves of history match, so single samples or
    // another run can follow.
    writeIndex = 0;
}

// Four samples at a time: the running extremes, both cheap bounds, and slowLevel only for the samples they leave open.
void TruePeakDetector::extremeLevels (const float* buffer, const float* suffixHighest, const float* suffixLowest,
                                      int numSamples, float limitThreshold, float* levels) const noexcept
{
    constexpr int earlier = historyLength - 1;
    const F::V magnitudeMask = F::magnitudeMask();
    const F::V sign = F::set (-0.0f);
    const F::V threshold = F::set (limitThreshold);
    const F::V gain = F::set (maxPhaseGain);
    const F::V dc = F::set (dcGainAbove), magnitudes = F::set (absGainAbove);
    // The first new sample belongs to every window of the run, so it can seed both carries.
    F::V carryHigh = F::set (buffer[earlier]), carryLow = carryHigh;

    for (int i = 0; i < numSamples; i += 4)
    {
        const F::V x = F::load (buffer + earlier + i);
        // Builds running extremes by doubling: the first step covers two neighbouring lanes, the
        // next all lanes up to the current one, and the carry adds the earlier groups. With a
        // carry of 2, the samples 1, 3, 2, 5 give highs of 2, 3, 3, 5.
        F::V high = F::max (x, F::oneLaneOn (x));
        F::V low = F::min (x, F::oneLaneOn (x));
        high = F::max (F::max (high, F::twoLanesOn (high)), carryHigh);
        low = F::min (F::min (low, F::twoLanesOn (low)), carryLow);
        carryHigh = F::lastInEvery (high);
        carryLow = F::lastInEvery (low);

        const F::V highest = F::max (F::load (suffixHighest + i), high);
        const F::V lowest = F::min (F::load (suffixLowest + i), low);

        // windowLevel and midpointBound, operation for operation.
        const F::V largest = F::andBits (F::max (highest, F::xorBits (lowest, sign)), magnitudeMask);
        const F::V bound = F::mul (largest, gain);
        const F::V midpoint = F::mul (F::set (0.5f), F::add (highest, lowest));
        // The midpoint is rounded and may sit off centre, so the larger of the two distances is
        // taken.
        const F::V halfRange = F::max (F::sub (highest, midpoint), F::sub (midpoint, lowest));
        const F::V nearBound =
            F::add (F::mul (F::add (F::mul (F::andBits (midpoint, magnitudeMask), dc), F::mul (halfRange, magnitudes)),
                            F::set (1.0001f)),
                    F::add (F::mul (F::mul (F::set (1e-5f), largest), magnitudes), F::set (1e-30f)));

        const F::V boundBelow = F::less (bound, threshold);
        const F::V nearBelow = F::less (nearBound, threshold);
        // Lanes that neither bound settles hold nearBound only for now; slowLevel overwrites them
        // below.
        const F::V level = F::orBits (F::andBits (boundBelow, bound), F::andNotBits (boundBelow, nearBound));

        alignas (16) float out[4];
        F::storeAligned (out, level);
        const int open = ~F::signMask (F::orBits (boundBelow, nearBelow)) & 15;
        // Masks off lanes past the end of the run: with 7 samples the second group has 3 left,
        // giving (1 << 3) - 1 = 7.
        const int valid = numSamples - i < 4 ? (1 << (numSamples - i)) - 1 : 15;
        if ((open & valid) != 0)
        {
            alignas (16) float h[4], l[4], m[4];
            F::storeAligned (h, highest);
            F::storeAligned (l, lowest);
            F::storeAligned (m, largest);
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

// Stores the tap in both orders: by steps back, and oldest first to match the window.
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
    // Up to lookahead + 2 entries can be queued just after a push. The spare room keeps a full
    // queue from reaching head == tail, which means empty.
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

    // At 48000 Hz the release spans 7200 samples and the coefficient is about 0.000139, so the gap
    // to a steady target shrinks to about 37 percent in 0.15 seconds.
    releaseCoeff = 1.0 - exactExp (-1.0 / (releaseSeconds * sampleRate));
    reset();
}

// Overwrites peaks with the loudest level across channels, which links their gain. Expects at most
// maxRun samples and two channels, as every channel after the first uses detector 1.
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
        // With a threshold of 0.8, a peak of 1.0 needs a gain of 0.8; an infinite peak needs 0.
        const float needed = peak > limitThreshold ? limitThreshold / peak : 1.0f;

        // Queued gains not below the new one can never be the minimum again, since the new one
        // outlives them. Queued gains 0.7, 0.9, 1.0 and a needed 0.8 leave 0.7, 0.8, so the head
        // is the window's minimum.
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
        // The entry just pushed is newer than oldestKept, so this loop stops before the queue runs
        // empty.
        while (queueTime[head] <= oldestKept)
            head = (head + 1 == size) ? 0 : head + 1;
        const float windowMin = queueGain[head];

        if (i > 0)
            slot = (slot + 1 == length) ? 0 : slot + 1;
        // The slot holds the minimum from length samples ago, which leaves the average as the new
        // one enters. With a lookahead of 3, a lone peak needing 0.6 moves the target through 0.9,
        // 0.8, 0.7 and 0.6, arriving exactly 3 samples after the peak was detected.
        sum += (double) windowMin - (double) ring[slot];
        ring[slot] = windowMin;
        const double target = std::clamp (sum / (double) length, 0.0, 1.0);

        // Drops at once, so the gain never lags above the target, and recovers gradually.
        if (gain > target)
            gain = target;
        else
            gain += (target - gain) * releaseCoeff;
        // Only the gain is overridden; the queue and average have already advanced, so they are
        // current when engage leaves zero.
        if (engage[i] == 0.0)
            gain = 1.0;
        gains[i] = gain;
    }

    minQueueHead = head;
    minQueueTail = tail;
    averageSum = sum;
    limiterGain = gain;
    // Lets the next call, by run or by sample, continue from the following counter without a
    // remainder.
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
    // Must equal the sum of the ring, all ones here, because later updates only add differences.
    averageSum = (double) lookahead + 1.0;
    limiterGain = 1.0;
    peakLevel = 0.0f;
    lastCounter = -1;
    lastSlot = lookahead; // so that counter 0 lands in slot 0

    for (auto& detector : detectors)
        detector.clear();
}

} // namespace aurvel
