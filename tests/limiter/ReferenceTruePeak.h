#pragma once

// An independent, much finer interpolation for checking what lies between the samples:
// a Kaiser-windowed sinc of 128 taps per side, evaluated at 32 points per sample.

#include <algorithm>
#include <cmath>
#include <vector>

namespace aurvel::testing
{

class ReferenceInterpolator
{
public:
    static constexpr int halfWidth = 128;
    static constexpr int pointsPerSample = 32;

    ReferenceInterpolator()
    {
        constexpr double beta = 12.0;
        const double pi = std::acos (-1.0);
        const double norm = std::cyl_bessel_i (0.0, beta);

        kernel.assign ((size_t) pointsPerSample, std::vector<double> (2 * halfWidth));
        for (int f = 0; f < pointsPerSample; ++f)
            for (int k = 0; k < 2 * halfWidth; ++k)
            {
                // Tap k weighs sample (n - halfWidth + 1 + k) for the point n + f / pointsPerSample.
                const double d = (double) f / pointsPerSample + halfWidth - 1 - k;
                const double sinc = std::abs (d) < 1e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
                const double r = d / halfWidth;
                const double window = std::abs (r) >= 1.0 ? 0.0 : std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / norm;
                kernel[(size_t) f][(size_t) k] = sinc * window;
            }
    }

    double valueAt (const std::vector<float>& x, long n, int f) const
    {
        double y = 0.0;
        for (int k = 0; k < 2 * halfWidth; ++k)
        {
            const long m = n - halfWidth + 1 + k;
            if (m >= 0 && m < (long) x.size())
                y += x[(size_t) m] * kernel[(size_t) f][(size_t) k];
        }
        return y;
    }

    // Largest |value| of the band-limited signal over samples [from, to), sample points included.
    double truePeak (const std::vector<float>& x, size_t from, size_t to) const
    {
        double peak = 0.0;
        for (size_t n = from; n < to; ++n)
            for (int f = 0; f < pointsPerSample; ++f)
                peak = std::max (peak, std::abs (valueAt (x, (long) n, f)));
        return peak;
    }

private:
    std::vector<std::vector<double>> kernel;
};

} // namespace aurvel::testing
