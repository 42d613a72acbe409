// The math kernels on eight lanes. This file is compiled for AVX-512, so nothing in it may run before
// the CPU is known to have it, and its ops live in an unnamed namespace, so none of the functions
// built here is shared with code built for other sets.

#include "ExactMath.h"

#include "simd/Avx512Ops.h"
#include "simd/MathKernelRuns.h"

namespace aurvel
{

const MathKernels& avx512MathKernels() noexcept
{
    static const MathKernels set{"avx512", &MathKernelRuns<Avx512Ops>::tanh, &MathKernelRuns<Avx512Ops>::exp};
    return set;
}

} // namespace aurvel
