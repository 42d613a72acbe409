#pragma once

// An in-place radix-2 discrete Fourier transform of a fixed power-of-two size.

#include <complex>
#include <vector>

namespace aurvel
{

class RadixTwoFft
{
public:
    // size must be a power of two, at least 2.
    explicit RadixTwoFft (int size);

    int getSize() const noexcept { return size; }

    // X[k] = sum over j of x[j] * exp(-2 pi i j k / size), written over the input.
    void forward (std::complex<double>* data) const noexcept;

    // x[j] = sum over k of X[k] * exp(+2 pi i j k / size), unscaled.
    void inverse (std::complex<double>* data) const noexcept;

private:
    void transform (std::complex<double>* data, bool conjugateTwiddles) const noexcept;

    int size;
    std::vector<int> bitReversed;
    std::vector<std::complex<double>> twiddles; // exp(-2 pi i k / size), k < size / 2
};

} // namespace aurvel
