/*
 * Overwrites whole audio buffers with repeatable test signals. Both noise fills seed a generator
 * on each call, so the same seed and buffer shape give the same samples again, while the square
 * wave follows from the sample index alone. Nothing is kept between calls.
 */
#include "BatterySignals.h"

#include <cmath>
#include <random>
#include <vector>

namespace aurvel::battery
{

// One generator runs on from channel to channel, which makes them differ. The peak bounds the
// samples but need not be reached.
void fillNoise (juce::AudioBuffer<float>& buffer, float peak, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, uniform (random));
}

void fillBandLimitedNoise (juce::AudioBuffer<float>& buffer, double sampleRate, float peak, std::uint32_t seed)
{
    // A long windowed-sinc low-pass: whatever passes it lies under 0.45 of the rate, away from Nyquist.
    constexpr int halfLength = 64;
    // In cycles per sample, so the taps suit any rate: 0.42 is 20160 Hz at 48000.
    const double cutoff = 0.42;
    std::vector<double> taps (2 * halfLength + 1);
    for (int k = -halfLength; k <= halfLength; ++k)
    {
        const double x = 2.0 * cutoff * k;
        const double sinc =
            k == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        const double window = 0.42 + 0.5 * std::cos (juce::MathConstants<double>::pi * k / halfLength) +
                              0.08 * std::cos (2.0 * juce::MathConstants<double>::pi * k / halfLength);
        taps[(size_t) (k + halfLength)] = 2.0 * cutoff * sinc * window;
    }
    juce::ignoreUnused (sampleRate);

    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    const int n = buffer.getNumSamples();
    // The extra 2 * halfLength samples give every output sample a full set of taps, so the noise
    // does not fade in or out.
    std::vector<double> white ((size_t) (n + 2 * halfLength));
    std::vector<double> filtered ((size_t) n);
    // Above zero so that the final division holds for an empty buffer. It spans all channels, so
    // one gain keeps their balance and only the loudest reaches the peak.
    double largest = 1e-12;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        for (auto& w : white)
            w = uniform (random);
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            for (size_t k = 0; k < taps.size(); ++k)
                sum += taps[k] * white[(size_t) i + k];
            filtered[(size_t) i] = sum;
        }
        for (int i = 0; i < n; ++i)
        {
            largest = std::max (largest, std::abs (filtered[(size_t) i]));
            buffer.setSample (c, i, (float) filtered[(size_t) i]);
        }
    }
    buffer.applyGain ((float) (peak / largest));
}

void fillSquare (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency)
{
    const double period = sampleRate / frequency;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // At 48000 and 1000 Hz the period is 48 samples and channel 1 runs 12 ahead: channel 0
        // first flips at sample 24, channel 1 at 12.
        const double offset = c * period / 4.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double phase = std::fmod (i + offset, period) / period;
            buffer.setSample (c, i, phase < 0.5 ? 1.0f : -1.0f);
        }
    }
}

} // namespace aurvel::battery
