/*
 * Makes the test signals for LISTEN as plain sample vectors. The noise is laid out bin by bin as a
 * spectrum that follows referenceTiltDb, then one inverse FFT turns it into samples. The sine
 * starts at a fixed amplitude, and scaleToLoudness brings it to the wanted level.
 */
#include "ListenSignals.h"

#include "SeededNoise.h"

#include <Fft.h>
#include <SongAnalysis.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace aurvel::listentest
{
namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

std::vector<float> tiltShapedNoise (int length, double sampleRate, std::uint32_t seed)
{
    // A radix-two FFT needs a power of two: length 48000 gives 65536, and the samples past length
    // are dropped.
    int size = 1;
    while (size < length)
        size <<= 1;

    SeededNoise random{seed};
    std::vector<std::complex<double>> spectrum ((size_t) size);
    for (int k = 1; k < size / 2; ++k)
    {
        const double f = k * sampleRate / size;
        if (f < 20.0 || f > 20000.0)
            continue;
        const double magnitude = std::pow (10.0, referenceTiltDb (f) / 20.0);
        const double phase = pi * random.next();
        spectrum[(size_t) k] = std::polar (magnitude, phase);
        // The mirrored conjugate bin makes the inverse come out real, so reading real() below
        // loses nothing.
        spectrum[(size_t) (size - k)] = std::conj (spectrum[(size_t) k]);
    }
    RadixTwoFft (size).inverse (spectrum.data());

    // The peak is taken over the kept samples alone, so the loudest of them lands at 0.5.
    double peak = 0.0;
    for (int j = 0; j < length; ++j)
        peak = std::max (peak, std::abs (spectrum[(size_t) j].real()));

    std::vector<float> noise ((size_t) length);
    for (int j = 0; j < length; ++j)
        noise[(size_t) j] = (float) (0.5 * spectrum[(size_t) j].real() / peak);
    return noise;
}

StereoSignal sineAtLoudness (double sampleRate, double seconds, double frequency, double lufs)
{
    const int n = (int) (seconds * sampleRate);
    StereoSignal sine{std::vector<float> ((size_t) n), std::vector<float> ((size_t) n)};
    for (int i = 0; i < n; ++i)
        sine.left[(size_t) i] = sine.right[(size_t) i] =
            (float) (0.1 * std::sin (2.0 * pi * frequency * i / sampleRate));
    scaleToLoudness (sine, sampleRate, lufs);
    return sine;
}

} // namespace aurvel::listentest
