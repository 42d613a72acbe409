#include "ChainKernels.h"

namespace aurvel
{
// Each defined in the file of chain/simd/ compiled for its set; only called once the CPU runs it.
const ChainKernels& sse2Kernels() noexcept;
#if AURVEL_AVX_KERNELS
const ChainKernels& avx2Kernels() noexcept;
const ChainKernels& avx512Kernels() noexcept;
#endif

const ChainKernels& chainKernelsFor (InstructionSet set) noexcept
{
#if AURVEL_AVX_KERNELS
    const InstructionSet runnable = runnableAtOrBelow (set);
    if (runnable == InstructionSet::avx512)
        return avx512Kernels();
    if (runnable == InstructionSet::avx2)
        return avx2Kernels();
#else
    (void) set;
#endif
    return sse2Kernels();
}

const ChainKernels& chainKernels() noexcept
{
    return chainKernelsFor (chosenInstructionSet());
}

const ChainKernels& baselineKernels() noexcept
{
    return sse2Kernels();
}

void forceBaselineKernels() noexcept
{
    forceInstructionSet (InstructionSet::sse2);
}

} // namespace aurvel
