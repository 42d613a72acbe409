/*
 * Turns a captured song into a SongProfile: the averaged spectrum becomes five band levels, those
 * become deviations from the expected balance, and a separate time-domain pass measures the stereo
 * width. analyseSong runs the steps in that order and hands each result to the next, keeping
 * nothing between calls. The band levels are not calibrated to full scale; the gain of the window
 * and the FFT stays in them as a constant offset, which toneDeviationsDb cancels.
 */
#include "SongAnalysis.h"

#include "Fft.h"
#include "Filters.h"
#include "PickJob.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace aurvel
{
namespace
{
struct AnalysisBand
{
    // The excess is what a band may hold over the average of LOW-MID, MID and PRESENCE before its
    // deviation turns positive.
    double lowHz, highHz, expectedExcessDb;
};

constexpr AnalysisBand analysisBands[numAnalysisBands] = {
    {45.0, 120.0, 3.0},     // LOW
    {200.0, 450.0, 0.0},    // LOW-MID
    {800.0, 1800.0, 0.0},   // MID
    {2500.0, 6000.0, 0.0},  // PRESENCE
    {8000.0, 15000.0, 1.0}, // AIR
};

// Second-order Butterworth high-pass: the constant is 2 pi * 120 Hz, and dividing by 1.4142 sets Q
// to about 0.707. All coefficients are normalised by a0.
BiquadCoefficients designWidthHighPass (double sampleRate) noexcept
{
    const double w0 = 753.9822368615503 / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / 1.4142;
    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    c.b0 = (1.0 + cosW0) / 2.0 / a0;
    c.b1 = -(1.0 + cosW0) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cosW0 / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}
} // namespace

std::vector<double> averagePowerSpectrum (const float* left, const float* right, int length)
{
    constexpr int n = analysisFftSize;
    std::vector<double> power ((size_t) n / 2 + 1, 0.0);
    // Too short for one frame: the spectrum stays all zero, and the division by frames below never
    // sees a zero.
    if (length < n)
        return power;

    std::vector<double> window ((size_t) n);
    for (int j = 0; j < n; ++j)
        window[(size_t) j] = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * j / n);

    const RadixTwoFft fft (n);
    std::vector<std::complex<double>> frame ((size_t) n);
    int frames = 0;

    // Frames overlap by half, so 12288 samples give two; a tail too short to fill a frame is left
    // out.
    for (int start = 0; start + n <= length; start += analysisHop)
    {
        for (int j = 0; j < n; ++j)
        {
            // The mid signal is formed in single precision, as the capture holds it.
            const float mid = (left[start + j] + right[start + j]) * 0.5f;
            frame[(size_t) j] = {(double) mid * window[(size_t) j], 0.0};
        }
        fft.forward (frame.data());
        for (int k = 0; k <= n / 2; ++k)
            power[(size_t) k] += std::norm (frame[(size_t) k]);
        ++frames;
    }

    for (auto& p : power)
        p /= frames;
    return power;
}

double referenceTiltDb (double frequency) noexcept
{
    // Both branches give -10 dB at 4 kHz, so the curve has no step there; 500 Hz gives +5 dB and 8
    // kHz gives -16 dB.
    if (frequency <= 4000.0)
        return -5.0 * std::log2 (frequency / 1000.0);
    return -10.0 - 6.0 * std::log2 (frequency / 4000.0);
}

std::array<double, numAnalysisBands> bandLevelsDb (const std::vector<double>& power, double sampleRate)
{
    std::array<double, numAnalysisBands> levels{};
    const int lastBin = std::min (analysisFftSize / 2, (int) power.size() - 1);

    for (int b = 0; b < numAnalysisBands; ++b)
    {
        const double low = analysisBands[b].lowHz;
        // Stays clear of Nyquist at low rates: at 22050 Hz, AIR ends at 9922.5 Hz instead of 15
        // kHz.
        const double high = std::min (analysisBands[b].highHz, 0.45 * sampleRate);
        double sum = 0.0;
        int count = 0;
        for (int k = 1; k <= lastBin; ++k)
        {
            const double f = k * sampleRate / analysisFftSize;
            if (f < low || f > high)
                continue;
            // Decibels are averaged rather than powers, so a single strong partial cannot dominate
            // its band. The 1e-30 holds an empty bin at -300 dB instead of minus infinity.
            sum += 10.0 * std::log10 (power[(size_t) k] + 1e-30) - referenceTiltDb (f);
            ++count;
        }
        levels[(size_t) b] = count > 0 ? sum / count : 0.0;
    }
    return levels;
}

std::array<double, numAnalysisBands> toneDeviationsDb (const std::array<double, numAnalysisBands>& bandLevels) noexcept
{
    // Levels of 6, 1, 2, 0 and -1 dB average 1 dB over the middle three, so LOW deviates by 6 - 1
    // - 3 = 2 dB and AIR by -1 - 1 - 1 = -3 dB.
    const double midAverage = (bandLevels[1] + bandLevels[2] + bandLevels[3]) / 3.0;
    std::array<double, numAnalysisBands> deviations{};
    for (int b = 0; b < numAnalysisBands; ++b)
        deviations[(size_t) b] = bandLevels[(size_t) b] - midAverage - analysisBands[b].expectedExcessDb;
    return deviations;
}

double sideToMidDb (const float* left, const float* right, int length, double sampleRate) noexcept
{
    const BiquadCoefficients highPass = designWidthHighPass (sampleRate);
    BiquadState leftState, rightState;
    double side = 0.0, mid = 0.0;
    for (int j = 0; j < length; ++j)
    {
        const double l = processBiquad (highPass, leftState, (double) left[j]);
        const double r = processBiquad (highPass, rightState, (double) right[j]);
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    // The halves missing from side and mid cancel in the ratio. The small terms keep it finite:
    // silence reads 0 dB, and identical channels a very low value.
    return 10.0 * std::log10 ((side + 1e-20) / (mid + 1e-20));
}

SongProfile analyseSong (const PickJob& job)
{
    SongProfile profile;
    const int length = std::min (job.length, (int) job.capture[0].size());
    if (length < analysisFftSize)
        return profile;

    const float* left = job.capture[0].data();
    const bool stereo = job.channels >= 2 && (int) job.capture[1].size() >= length;
    // For mono, left stands in for both channels, so the mid signal is left itself. The width then
    // takes the profile's default of -12 dB rather than the extreme value identical channels would
    // measure.
    const float* right = stereo ? job.capture[1].data() : left;

    profile.bandLevelDb = bandLevelsDb (averagePowerSpectrum (left, right, length), job.sampleRate);
    profile.toneDeviationDb = toneDeviationsDb (profile.bandLevelDb);
    profile.sideToMidDb = stereo ? sideToMidDb (left, right, length, job.sampleRate) : -12.0;
    return profile;
}

} // namespace aurvel
