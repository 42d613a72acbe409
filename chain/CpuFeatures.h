#pragma once

// What the CPU, with the state the operating system saves for it, lets the vector kernels use.
// The kernels are built only for x86-64 with GCC or Clang; elsewhere both answers are false.

namespace aurvel
{

bool cpuHasAvx() noexcept;
bool cpuHasAvx2AndFma() noexcept;

} // namespace aurvel
