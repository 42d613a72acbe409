#pragma once

// The tests' own true-peak meter, independent of the product's detector: a sinc under a Kaiser window
// of the given beta that sees tapsPerSide samples on each side of a point, read at pointsPerSample
// points per sample, each point's taps scaled to unity gain at DC. Samples outside the signal count
// as zero.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace aurvel::test
{

struct TruePeakReading
{
    double peak = 0.0; // the largest absolute value over the samples and the points between them
    long sample = -1;  // the sample the point follows
    int point = -1;    // 0 for the sample itself, 1 to pointsPerSample - 1 for the points after it
};

class TruePeakReference
{
public:
    // The default is the finest reading the tests use; a shorter one reads long signals sooner, and a
    // smaller beta passes more of the band just under half the rate.
    explicit TruePeakReference (int tapsPerSide = 128, int pointsPerSample = 32, double beta = 12.0) :
        halfWidth (tapsPerSide), points (pointsPerSample),
        kernel ((size_t) pointsPerSample, std::vector<double> ((size_t) (2 * tapsPerSide)))
    {
        const double pi = std::acos (-1.0);
        const double norm = std::cyl_bessel_i (0.0, beta);
        for (int f = 0; f < points; ++f)
        {
            auto& taps = kernel[(size_t) f];
            double sum = 0.0;
            for (int k = 0; k < 2 * halfWidth; ++k)
            {
                // Tap k weighs sample (n - halfWidth + 1 + k) for the point n + f / points.
                const double d = (double) f / points + halfWidth - 1 - k;
                const double sinc = std::abs (d) < 1e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
                const double r = d / halfWidth;
                const double window =
                    std::abs (r) >= 1.0 ? 0.0 : std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / norm;
                taps[(size_t) k] = sinc * window;
                sum += taps[(size_t) k];
            }
            for (double& tap : taps)
                tap /= sum;
        }
    }

    int pointsPerSample() const noexcept { return points; }

    // The band-limited signal at the point n + f / pointsPerSample; point 0 is the sample itself.
    double valueAt (const float* x, long size, long n, int f) const
    {
        if (f == 0)
            return n >= 0 && n < size ? x[n] : 0.0;
        const auto& taps = kernel[(size_t) f];
        const long first = n - halfWidth + 1;
        double y = 0.0;
        for (long k = std::max (0L, -first); k < 2L * halfWidth && first + k < size; ++k)
            y += x[first + k] * taps[(size_t) k];
        return y;
    }

    // The largest reading over samples [from, to) and the points after each of them.
    TruePeakReading read (const float* x, long size, long from, long to) const
    {
        TruePeakReading reading;
        for (long n = std::max (0L, from); n < to; ++n)
            for (int f = 0; f < points; ++f)
            {
                const double value = std::abs (valueAt (x, size, n, f));
                if (value > reading.peak)
                    reading = {value, n, f};
            }
        return reading;
    }

    double truePeak (const std::vector<float>& x, size_t from, size_t to) const
    {
        return read (x.data(), (long) x.size(), (long) from, (long) to).peak;
    }

    double truePeak (const std::vector<float>& x) const { return truePeak (x, 0, x.size()); }

private:
    int halfWidth, points;
    std::vector<std::vector<double>> kernel;
};

} // namespace aurvel::test
