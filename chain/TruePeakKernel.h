#pragma once

// The detector's interpolation, written once over a set's float ops: every phase's sum over the
// window, as many phases side by side as the register holds four lanes of, and the largest
// magnitude among them. Each phase sums in four lanes, lane l every fourth product from tap l on,
// then (lane 0 + lane 1) + (lane 2 + lane 3), so every width gives the same bits.

#include "TruePeakLimiter.h"

namespace aurvel::kernels
{

template <class F> float truePeakPhasePeak (const float* grouped, const float* window) noexcept
{
    constexpr int phases = TruePeakDetector::numPhases;
    constexpr int vectors = TruePeakDetector::tapsPerPhase / 4;
    constexpr int groups = phases * 4 / F::lanes;
    typename F::V x[vectors];
    for (int v = 0; v < vectors; ++v)
        x[v] = F::repeatQuad (window + 4 * v);

    alignas (64) float lanes[phases * 4];
    for (int g = 0; g < groups; ++g)
    {
        const float* c = grouped + g * vectors * F::lanes;
        typename F::V sum = F::mul (F::loadAligned (c), x[0]);
        for (int v = 1; v < vectors; ++v)
            sum = F::add (sum, F::mul (F::loadAligned (c + v * F::lanes), x[v]));
        F::storeAligned (lanes + g * F::lanes, sum);
    }

    // The largest |sum|, compared as the baseline's maxps tree compares them (NaNs included):
    // phase k with phase k + 4, then those pairs two apart, then the last two.
    const auto magnitude = [&lanes] (int k)
    { return std::fabs ((lanes[4 * k] + lanes[4 * k + 1]) + (lanes[4 * k + 2] + lanes[4 * k + 3])); };
    const auto larger = [] (float a, float b) { return a > b ? a : b; };
    float m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = larger (magnitude (k), magnitude (k + 4));
    return larger (larger (m[0], m[2]), larger (m[1], m[3]));
}

// The coefficients (each phase oldest tap first) as truePeakPhasePeak reads them for a register
// of the given lanes: per group of lanes / 4 phases, per four taps, each phase's four side by side.
inline void
groupPhaseCoefficients (const float (&reversed)[TruePeakDetector::numPhases][TruePeakDetector::tapsPerPhase], int lanes,
                        float* grouped) noexcept
{
    constexpr int vectors = TruePeakDetector::tapsPerPhase / 4;
    const int phasesAtOnce = lanes / 4;
    for (int p = 0; p < TruePeakDetector::numPhases; ++p)
        for (int v = 0; v < vectors; ++v)
            for (int l = 0; l < 4; ++l)
                grouped[((p / phasesAtOnce) * vectors + v) * lanes + (p % phasesAtOnce) * 4 + l] =
                    reversed[p][4 * v + l];
}

} // namespace aurvel::kernels
