// The AVX2 set's tables. This file alone is compiled for AVX2, so nothing in it may run before the
// CPU is known to have it; its ops live in an unnamed namespace, so none of the functions built
// here is shared with code built for other sets.

#include "Avx2Ops.h"
#include "ChainKernels.h"
#include "ExactMath.h"

namespace aurvel
{

const ChainKernels& avx2Kernels() noexcept
{
    static constexpr ChainKernels set = kernelSetFor<Avx2Ops, Avx2Ops::Register> ("avx2");
    return set;
}

const MathKernels& avx2MathKernels() noexcept
{
    static constexpr MathKernels set{"avx2", &MathKernelRuns<Avx2Ops::Register>::tanh,
                                     &MathKernelRuns<Avx2Ops::Register>::exp};
    return set;
}

} // namespace aurvel
