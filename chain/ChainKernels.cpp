#include "ChainKernels.h"

#include "CpuFeatures.h"

namespace aurvel
{
#if AURVEL_AVX_KERNELS
// Defined in ChainKernelsAvx.cpp, compiled for AVX; only called once the CPU is known to have it.
const ChainKernels* avxKernels() noexcept;
#endif

const ChainKernels& chainKernels() noexcept
{
#if AURVEL_AVX_KERNELS
    if (chosenInstructionSet() != InstructionSet::sse2 && cpuHasAvx())
        return *avxKernels();
#endif
    return baselineKernels();
}

void forceBaselineKernels() noexcept
{
    forceInstructionSet (InstructionSet::sse2);
}

} // namespace aurvel
