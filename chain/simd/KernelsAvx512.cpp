// The AVX-512 set's tables. This file alone is compiled for AVX-512, so nothing in it may run before the
// CPU is known to have it; its ops live in an unnamed namespace, so none of the functions built
// here is shared with code built for other sets.

#include "Avx512Ops.h"
#include "ChainKernels.h"
#include "ExactMath.h"

namespace aurvel
{

const ChainKernels& avx512Kernels() noexcept
{
    static constexpr ChainKernels set = kernelSetFor<Avx512Ops, Avx512Ops::Register> ("avx512");
    return set;
}

const MathKernels& avx512MathKernels() noexcept
{
    static constexpr MathKernels set{"avx512", &MathKernelRuns<Avx512Ops::Register>::tanh,
                                     &MathKernelRuns<Avx512Ops::Register>::exp};
    return set;
}

} // namespace aurvel
