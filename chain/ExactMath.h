#pragma once

// The chain's exp and tanh, and the float log10 of the glue's knee: the project's own functions
// (chain/simd/MathFunctions.h), giving the same bits one by one and on every vector set, on
// every platform, whatever its C library.

#include "CpuFeatures.h"

namespace aurvel
{

// In place: values[i] becomes tanh (values[i]) or exp (values[i]).
using MathKernel = void (*) (double* values, int count) noexcept;

struct MathKernels
{
    const char* name;
    MathKernel tanh;
    MathKernel exp;
};

// The kernels of the given set, or of the best set below it that this CPU runs.
const MathKernels& mathKernelsFor (InstructionSet set) noexcept;

// The kernels of chosenInstructionSet ().
const MathKernels& mathKernels() noexcept;

// One value at a time, with the same bits as every kernel.
double exactExp (double x) noexcept;
double exactTanh (double x) noexcept;
void tanhOneByOne (double* values, int count) noexcept;
void expOneByOne (double* values, int count) noexcept;

// log10, the same on every platform: within 4 ulps in double, within 1 ulp in float (the glue's
// knee); log10 (0) is -inf, log10 (inf) is inf, and a negative or NaN argument gives NaN.
double decimalLog (double x) noexcept;
float decimalLog (float x) noexcept;

} // namespace aurvel
