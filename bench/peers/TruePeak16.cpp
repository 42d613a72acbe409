/*
 * Finds the largest absolute level of a signal, both at its samples and at 16 interpolated points
 * per window of 48 samples. The filter table is built on first use and shared by later calls. One
 * running peak spans all channels, so a loud passage lets later windows be skipped cheaply.
 */
#include "TruePeak16.h"

#include <algorithm>
#include <cmath>

namespace peers
{
namespace
{

constexpr int phases = 16;
constexpr int tapsPerPhase = 48;
constexpr int taps = phases * tapsPerPhase;

// Sums the power series of the modified Bessel function I0; 39 terms are ample for the arguments
// up to 10 used here.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

struct Interpolator
{
    double coeffs[phases][tapsPerPhase]{};
    double maxAbsSum = 0.0;

    Interpolator()
    {
        const double beta = 10.0;
        const double centre = (taps - 1) / 2.0;
        for (int i = 0; i < taps; ++i)
        {
            const double x = (i - centre) / phases;
            const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
            const double m = 2.0 * i / (taps - 1) - 1.0;
            const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - m * m))) / besselI0 (beta);
            // Deals the 768-tap prototype out to the phases: tap 35 becomes coefficient 2 of phase
            // 3.
            coeffs[i % phases][i / phases] = sinc * window;
        }
        for (auto& phase : coeffs)
        {
            double dc = 0.0;
            for (double c : phase)
                dc += c;
            double absSum = 0.0;
            for (double& c : phase)
            {
                // Scaling each phase to a sum of 1 makes a constant signal come out at its own
                // level in every phase.
                c /= dc;
                absSum += std::abs (c);
            }
            maxAbsSum = std::max (maxAbsSum, absSum);
        }
    }
};

} // namespace

double measureTruePeak16 (const std::vector<std::vector<float>>& channels)
{
    static const Interpolator interpolator;
    double peak = 0.0;

    for (const auto& x : channels)
    {
        const int n = (int) x.size();
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, (double) std::abs (x[(size_t) i]));

        for (int start = 0; start + tapsPerPhase <= n; ++start)
        {
            // Skip windows that cannot beat the peak found so far.
            double windowMax = 0.0;
            for (int j = 0; j < tapsPerPhase; ++j)
                windowMax = std::max (windowMax, (double) std::abs (x[(size_t) (start + j)]));
            // No phase can exceed the window's largest sample times the largest absolute
            // coefficient sum. With a sum of 2, a window reaching 0.4 stays within 0.8 and cannot
            // beat a peak of 0.9.
            if (windowMax * interpolator.maxAbsSum <= peak)
                continue;

            for (const auto& phase : interpolator.coeffs)
            {
                double sum = 0.0;
                for (int j = 0; j < tapsPerPhase; ++j)
                    sum += phase[j] * x[(size_t) (start + tapsPerPhase - 1 - j)];
                peak = std::max (peak, std::abs (sum));
            }
        }
    }
    return peak;
}

} // namespace peers
