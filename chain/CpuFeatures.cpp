/*
 * Finds which vector sets this CPU can run and settles on one for the kernel tables. A request,
 * forced or not, goes down the enum's order until cpuRuns accepts a set, so forcing can lower the
 * choice but can't bring in a set the CPU lacks. The forced value is atomic and is read anew at
 * each choice.
 */
#include "CpuFeatures.h"

#include <atomic>

namespace aurvel
{
namespace
{
// Holds the enum's value, or -1 while nothing is forced.
std::atomic<int> forcedSet{-1};
}

const char* nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::sse2:
            return "sse2";
        case InstructionSet::avx2:
            return "avx2";
        case InstructionSet::avx512:
            return "avx512";
    }
    return "sse2";
}

bool cpuHasAvx() noexcept
{
#if AURVEL_AVX_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
#else
    return false;
#endif
}

bool cpuHasAvx2AndFma() noexcept
{
#if AURVEL_AVX_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

bool cpuRuns (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::sse2:
            return true;
        case InstructionSet::avx2:
            return cpuHasAvx2AndFma();
        case InstructionSet::avx512:
#if AURVEL_AVX_KERNELS
            __builtin_cpu_init();
            return cpuHasAvx2AndFma() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") &&
                   __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl");
#else
            return false;
#endif
    }
    return false;
}

InstructionSet runnableAtOrBelow (InstructionSet set) noexcept
{
    // On a CPU with AVX2 and FMA only, avx512 (2) fails and avx2 (1) is returned; 0 ends the walk
    // without a test.
    int s = (int) set;
    while (s > 0 && !cpuRuns ((InstructionSet) s))
        --s;
    return (InstructionSet) s;
}

InstructionSet chosenInstructionSet() noexcept
{
    const int forced = forcedSet.load();
    return runnableAtOrBelow (forced < 0 ? InstructionSet::avx512 : (InstructionSet) forced);
}

void forceInstructionSet (InstructionSet set) noexcept
{
    forcedSet = (int) set;
}

} // namespace aurvel
