#include "ReferenceTruePeak.h"

#include <array>
#include <cmath>

namespace aurvel::battery
{
namespace
{

constexpr int oversampling = 8;
constexpr int halfTaps = 48;

// Blackman-Harris windowed sinc taps for each fractional position, each phase scaled to unity gain at DC.
struct Interpolator
{
    std::array<std::array<double, 2 * halfTaps>, oversampling> taps{};

    Interpolator()
    {
        const double pi = juce::MathConstants<double>::pi;
        for (int phase = 1; phase < oversampling; ++phase)
        {
            const double fraction = (double) phase / oversampling;
            double sum = 0.0;
            for (int k = 0; k < 2 * halfTaps; ++k)
            {
                // Tap k weighs the sample at offset j = k - halfTaps + 1 for the point at n + fraction.
                const double t = (k - halfTaps + 1) - fraction;
                const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
                const double u = (t + halfTaps) / (2.0 * halfTaps);
                const double window = 0.35875 - 0.48829 * std::cos (2.0 * pi * u) + 0.14128 * std::cos (4.0 * pi * u) -
                                      0.01168 * std::cos (6.0 * pi * u);
                taps[(size_t) phase][(size_t) k] = sinc * window;
                sum += sinc * window;
            }
            for (auto& tap : taps[(size_t) phase])
                tap /= sum;
        }
    }
};

const Interpolator& interpolator()
{
    static const Interpolator instance;
    return instance;
}

} // namespace

TruePeakReading readTruePeak (const juce::AudioBuffer<float>& buffer, int firstSample)
{
    const auto& taps = interpolator().taps;
    const int n = buffer.getNumSamples();
    TruePeakReading reading;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* x = buffer.getReadPointer (c);
        auto at = [x, n] (int i) { return i >= 0 && i < n ? (double) x[i] : 0.0; };
        // The last points would see the cut at the buffer's end as a step, so they are not read.
        for (int i = std::max (0, firstSample); i < n - halfTaps; ++i)
        {
            if (std::abs (x[i]) > reading.peak)
                reading = {std::abs (x[i]), c, i, 0};
            for (int phase = 1; phase < oversampling; ++phase)
            {
                double sum = 0.0;
                for (int k = 0; k < 2 * halfTaps; ++k)
                    sum += taps[(size_t) phase][(size_t) k] * at (i + k - halfTaps + 1);
                if ((float) std::abs (sum) > reading.peak)
                    reading = {(float) std::abs (sum), c, i, phase};
            }
        }
    }
    return reading;
}

} // namespace aurvel::battery
