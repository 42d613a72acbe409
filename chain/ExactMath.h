#pragma once

// tanh and exp over arrays of doubles that give exactly what std::tanh and std::exp give on
// this machine, by the fastest kernel that reproduces the C library's steps in vector lanes.
// Which kernel that is depends on the CPU and on the library's own choice between its
// builds (with or without fused multiply-adds), so it is found by trying each kernel
// against the library once.

namespace aurvel
{

// In place: values[i] becomes tanh (values[i]) or exp (values[i]).
using MathKernel = void (*) (double* values, int count) noexcept;

struct MathKernelInfo
{
    const char* name;
    MathKernel run;
};

// The library value by value: always right, used until a faster kernel is known to agree.
void tanhOneByOne (double* values, int count) noexcept;
void expOneByOne (double* values, int count) noexcept;

// Every kernel this CPU can run, fastest first, the library's own last; each list ends with a null run.
const MathKernelInfo* availableTanhKernels() noexcept;
const MathKernelInfo* availableExpKernels() noexcept;

// The first available kernel that matches the library bit for bit on a dense probe of
// arguments; decided on the first call, which takes a fraction of a millisecond.
const MathKernelInfo& exactTanhKernel() noexcept;
const MathKernelInfo& exactExpKernel() noexcept;

} // namespace aurvel
