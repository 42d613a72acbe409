#pragma once

// Flushes denormal numbers to zero for its lifetime, so decaying filter tails can
// neither slow the chain down nor leak denormals into the output, whoever calls it.

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>

namespace aurvel
{

class DenormalGuard
{
public:
    DenormalGuard() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~DenormalGuard() { _mm_setcsr (saved); }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

private:
    static constexpr unsigned flushToZero = 0x8000;
    static constexpr unsigned denormalsAreZero = 0x0040;
    unsigned saved;
};

} // namespace aurvel

#else

namespace aurvel
{

class DenormalGuard
{
};

} // namespace aurvel

#endif
