#include "TruePeakLimiter.h"

#include <algorithm>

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
}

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

    releaseCoeff = 1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate));
    reset();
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
