// The baseline set's tables, for any x86-64 CPU.

#include "ChainKernels.h"
#include "ExactMath.h"
#include "Sse2Ops.h"

namespace aurvel
{

const ChainKernels& sse2Kernels() noexcept
{
    static constexpr ChainKernels set = kernelSetFor<Sse2Ops, Sse2Ops::Register> ("sse2");
    return set;
}

const MathKernels& sse2MathKernels() noexcept
{
    static constexpr MathKernels set{"sse2", &MathKernelRuns<Sse2Ops::Register>::tanh,
                                     &MathKernelRuns<Sse2Ops::Register>::exp};
    return set;
}

} // namespace aurvel
