/*
 * Checks RadixTwoFft against a transform summed straight from the definition and against a cosine
 * whose spectrum is known in closed form. At small sizes a repeatable pseudo-random block goes
 * forward, is compared bin by bin, then goes back through inverse in the same buffer. The
 * 8192-point case relies on the known spectrum alone, without the quadratic sum.
 */
#include <Fft.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace aurvel
{
namespace
{
// The exponent is negative and nothing is divided by n, so forward has to follow the same sign and
// scaling to match.
std::vector<std::complex<double>> naiveDft (const std::vector<std::complex<double>>& x)
{
    const int n = (int) x.size();
    std::vector<std::complex<double>> out ((size_t) n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            out[(size_t) k] += x[(size_t) j] * std::polar (1.0, -2.0 * M_PI * j * k / n);
    return out;
}

// The unsigned state wraps on overflow, and its upper 16 bits map to -1 up to just under 1: 0
// gives -1, 32768 gives 0.
std::vector<std::complex<double>> pseudoRandom (int n)
{
    std::vector<std::complex<double>> x ((size_t) n);
    unsigned state = 7u;
    for (auto& v : x)
    {
        state = state * 1103515245u + 12345u;
        const double re = (double) (state >> 16) / 32768.0 - 1.0;
        state = state * 1103515245u + 12345u;
        v = {re, (double) (state >> 16) / 32768.0 - 1.0};
    }
    return x;
}

class FftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (FftSizes, ForwardMatchesTheDefinitionAndInverseUndoesIt)
{
    const int n = GetParam();
    const auto input = pseudoRandom (n);
    const auto expected = naiveDft (input);

    auto data = input;
    const RadixTwoFft fft (n);
    fft.forward (data.data());
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR (std::abs (data[(size_t) k] - expected[(size_t) k]), 0.0, 1e-9) << "bin " << k;

    // Inverse leaves its result n times too large, hence the division before comparing.
    fft.inverse (data.data());
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR (std::abs (data[(size_t) j] / (double) n - input[(size_t) j]), 0.0, 1e-12) << "sample " << j;
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, FftSizes, ::testing::Values (2, 4, 8, 64, 256));

TEST (Fft, AnAnalysisSizeCosineOnABinLandsOnThatBinOnly)
{
    constexpr int n = 8192;
    std::vector<std::complex<double>> data ((size_t) n);
    for (int j = 0; j < n; ++j)
        data[(size_t) j] = std::cos (2.0 * M_PI * 1000.0 * j / n);
    RadixTwoFft (n).forward (data.data());

    // A real cosine splits evenly between bin k and its mirror n - k, here 1000 and 7192, with
    // 4096 in each.
    EXPECT_NEAR (std::abs (data[1000]), n / 2.0, 1e-6);
    EXPECT_NEAR (std::abs (data[n - 1000]), n / 2.0, 1e-6);
    double elsewhere = 0.0;
    for (int k = 0; k < n; ++k)
        if (k != 1000 && k != n - 1000)
            elsewhere = std::max (elsewhere, std::abs (data[(size_t) k]));
    EXPECT_LT (elsewhere, 1e-6);
}

} // namespace
} // namespace aurvel
