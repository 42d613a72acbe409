#pragma once

// Fixed-seed white noise, uniform in [-1, 1): the same samples on every machine and every run for a seed.

#include <cstdint>

namespace aurvel
{

// A linear congruential sequence; its top 24 bits make the sample.
struct SeededNoise
{
    std::uint32_t state;

    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }
};

// A 32-bit xorshift sequence, for voices whose recorded samples were made with it.
struct XorshiftNoise
{
    std::uint32_t state;

    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) state / 2147483648.0 - 1.0;
    }
};

} // namespace aurvel
