#pragma once

// The kernel table as a stage holds it: the baseline set until prepare hands it the chosen one.

namespace aurvel
{

struct ChainKernels;
const ChainKernels& baselineKernels() noexcept;

} // namespace aurvel
