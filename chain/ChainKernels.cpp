#include "ChainKernels.h"

#include "CpuFeatures.h"

#include <atomic>

namespace aurvel
{
#if AURVEL_AVX_KERNELS
// Defined in ChainKernelsAvx.cpp, compiled for AVX; only called once the CPU is known to have it.
const ChainKernels* avxKernels() noexcept;
#endif

namespace
{
std::atomic<bool> baselineForced{false};

const ChainKernels& forThisCpu() noexcept
{
#if AURVEL_AVX_KERNELS
    if (cpuHasAvx())
        return *avxKernels();
#endif
    return baselineKernels();
}
} // namespace

const ChainKernels& chainKernels() noexcept
{
    static const ChainKernels& best = forThisCpu();
    return baselineForced.load() ? baselineKernels() : best;
}

void forceBaselineKernels() noexcept
{
    baselineForced = true;
}

} // namespace aurvel
