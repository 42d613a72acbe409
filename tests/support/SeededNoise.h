#pragma once

// The tests' white noise: a linear congruential sequence, the same on every machine for a seed.

#include <cstdint>

namespace aurvel::test
{

struct SeededNoise
{
    std::uint32_t state;

    // Uniform in [-1, 1).
    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }
};

} // namespace aurvel::test
