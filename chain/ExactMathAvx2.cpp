// The math kernels on four lanes. This file is compiled for AVX2, so nothing in it may run before
// the CPU is known to have it, and its ops live in an unnamed namespace, so none of the functions
// built here is shared with code built for other sets.

#include "ExactMath.h"

#include "simd/Avx2Ops.h"
#include "simd/MathKernelRuns.h"

namespace aurvel
{

const MathKernels& avx2MathKernels() noexcept
{
    static const MathKernels set{"avx2", &MathKernelRuns<Avx2Ops>::tanh, &MathKernelRuns<Avx2Ops>::exp};
    return set;
}

} // namespace aurvel
