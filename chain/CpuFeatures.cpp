/*
 * Asks the compiler's runtime CPU detection about vector support, initialising it before each
 * query; without AVX kernels both answers are false.
 */
#include "CpuFeatures.h"

namespace aurvel
{

bool cpuHasAvx() noexcept
{
#if AURVEL_AVX_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
#else
    return false;
#endif
}

bool cpuHasAvx2AndFma() noexcept
{
#if AURVEL_AVX_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

} // namespace aurvel
