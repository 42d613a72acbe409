#include "ExactMath.h"

#include "simd/MathFunctions.h"
#include "simd/ScalarOps.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace aurvel
{
// Each defined in the file of chain/simd/ compiled for its set; only called once the CPU runs it.
const MathKernels& sse2MathKernels() noexcept;
#if AURVEL_AVX_KERNELS
const MathKernels& avx2MathKernels() noexcept;
const MathKernels& avx512MathKernels() noexcept;
#endif

const MathKernels& mathKernelsFor (InstructionSet set) noexcept
{
#if AURVEL_AVX_KERNELS
    const InstructionSet runnable = runnableAtOrBelow (set);
    if (runnable == InstructionSet::avx512)
        return avx512MathKernels();
    if (runnable == InstructionSet::avx2)
        return avx2MathKernels();
#else
    (void) set;
#endif
    return sse2MathKernels();
}

const MathKernels& mathKernels() noexcept
{
    return mathKernelsFor (chosenInstructionSet());
}

double exactExp (double x) noexcept
{
    return simdmath::exp<ScalarOps> (x);
}

double exactTanh (double x) noexcept
{
    return simdmath::tanh<ScalarOps> (x);
}

void tanhOneByOne (double* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = exactTanh (values[i]);
}

void expOneByOne (double* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = exactExp (values[i]);
}

double decimalLog (double x) noexcept
{
    if (!(x > 0.0))
        return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;

    // x = m 2^e with m from 0.75 to 1.5, where the series below converges fastest.
    int e = 0;
    if (x < 0x1p-1022)
    {
        x *= 0x1p54;
        e = -54;
    }
    const std::uint64_t b = ScalarOps::bits (x);
    e += (int) ((b >> 52) & 0x7ff) - 1023;
    double m = ScalarOps::fromBits ((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (m > 1.5)
    {
        m *= 0.5;
        ++e;
    }

    // ln m = 2 (s + s^3/3 + s^5/5 + ...) with s = (m - 1) / (m + 1), |s| <= 0.2.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 1.0 / 23.0;
    for (int k = 10; k >= 0; --k)
        series = 1.0 / (2 * k + 1) + s2 * series;
    const double lnM = 2.0 * s * series;
    const double ln = (double) e * mathtables::ln2.hi + ((double) e * mathtables::ln2.lo + lnM);
    // ln / (ln10.hi + ln10.lo), with the low part as a first-order correction.
    const double q = ln / mathtables::ln10.hi;
    return q - q * (mathtables::ln10.lo / mathtables::ln10.hi);
}

float decimalLog (float x) noexcept
{
    return (float) decimalLog ((double) x);
}

} // namespace aurvel
