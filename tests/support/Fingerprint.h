#pragma once

// FNV-1a over the bytes of floats, so one changed bit anywhere changes the print: recorded prints
// hold a render or a signal to the last bit.

#include <cstddef>
#include <cstdint>

namespace aurvel::test
{

struct Fingerprint
{
    std::uint64_t value = 14695981039346656037ull;

    void add (const float* data, std::size_t count)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < count * sizeof (float); ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

} // namespace aurvel::test
