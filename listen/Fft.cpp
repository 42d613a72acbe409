/*
 * Computes the transform iteratively, in place. The constructor prepares the bit-reversed order
 * and the twiddle factors; transform then reorders the data and merges ever longer pieces. Both
 * directions share those tables, which are never written again, so one object can serve several
 * threads that each bring their own data.
 */
#include "Fft.h"

#include <cmath>
#include <utility>

namespace aurvel
{

RadixTwoFft::RadixTwoFft (int fftSize) : size (fftSize), bitReversed ((size_t) fftSize), twiddles ((size_t) fftSize / 2)
{
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;

    for (int i = 0; i < size; ++i)
    {
        // For size 8, index 3 (011) is mirrored to 6 (110).
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = reversed;
    }

    const double step = -2.0 * 3.14159265358979323846 / size;
    for (int k = 0; k < size / 2; ++k)
        twiddles[(size_t) k] = {std::cos (step * k), std::sin (step * k)};
}

void RadixTwoFft::forward (std::complex<double>* data) const noexcept
{
    transform (data, false);
}

void RadixTwoFft::inverse (std::complex<double>* data) const noexcept
{
    // Nothing divides by the size, so forward followed by inverse returns the input multiplied by
    // it.
    transform (data, true);
}

void RadixTwoFft::transform (std::complex<double>* data, bool conjugateTwiddles) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const int j = bitReversed[(size_t) i];
        // Each pair is swapped once; swapping from both ends would undo it.
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (int half = 1; half < size; half <<= 1)
    {
        // With size 8 and half 2, the stride of 2 picks twiddles 0 and 2.
        const int stride = size / (2 * half);
        for (int start = 0; start < size; start += 2 * half)
        {
            for (int k = 0; k < half; ++k)
            {
                const auto& w = twiddles[(size_t) (k * stride)];
                const double wr = w.real();
                const double wi = conjugateTwiddles ? -w.imag() : w.imag();
                const auto x = data[start + k + half];
                // Written out, because the library's complex product checks for infinities on every call.
                const std::complex<double> odd{wr * x.real() - wi * x.imag(), wr * x.imag() + wi * x.real()};
                const auto even = data[start + k];
                data[start + k] = even + odd;
                data[start + k + half] = even - odd;
            }
        }
    }
}

} // namespace aurvel
