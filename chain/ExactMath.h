#pragma once

// tanh over arrays of doubles that gives exactly what std::tanh gives on this machine, by
// the fastest kernel that reproduces the C library's steps in vector lanes. Which kernel
// that is depends on the CPU and on the library's own choice between its builds, so the
// choice is made by trying each kernel against std::tanh once.

namespace aurvel
{

using TanhKernel = void (*) (double* values, int count) noexcept;

struct TanhKernelInfo
{
    const char* name;
    TanhKernel run;
};

// std::tanh value by value: always right, used until a faster kernel is known to agree.
void tanhOneByOne (double* values, int count) noexcept;

// Every kernel this CPU can run, fastest first, std::tanh last; the list ends with a null run.
const TanhKernelInfo* availableTanhKernels() noexcept;

// The first available kernel that matches std::tanh bit for bit on a dense probe of
// arguments; decided on the first call, which may take a fraction of a millisecond.
const TanhKernelInfo& exactTanhKernel() noexcept;

} // namespace aurvel
