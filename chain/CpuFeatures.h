#pragma once

// What the CPU, with the state the operating system saves for it, lets the vector kernels use,
// and which instruction set the chain runs on. The vector sets beyond the baseline are built only
// for x86-64 with GCC or Clang; elsewhere only the baseline is available.

namespace aurvel
{

// In order of preference; every set gives the same bits.
enum class InstructionSet
{
    sse2,
    avx2,
    avx512
};

const char* nameOf (InstructionSet set) noexcept;

// Whether this build has the set and this CPU runs it.
bool cpuRuns (InstructionSet set) noexcept;

bool cpuHasAvx() noexcept;
bool cpuHasAvx2AndFma() noexcept;

// The given set, or the best set below it that this CPU runs.
InstructionSet runnableAtOrBelow (InstructionSet set) noexcept;

// The best set this CPU runs, or the one forced before (for tests and diagnostics).
InstructionSet chosenInstructionSet() noexcept;

// Every later choice takes this set, or the best one below it that the CPU runs.
void forceInstructionSet (InstructionSet set) noexcept;

} // namespace aurvel
