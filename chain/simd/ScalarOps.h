#pragma once

// One double as a vector of one lane, with the same operations, and the same answers for NaNs
// and signed zeros, as the SSE2 instructions the vector sets use: the per-sample code that the
// vector kernels are checked against, and the math outside the audio kernels, run on it.

#include "MathTables.h"

#include <cstdint>
#include <cstring>

namespace aurvel
{

struct ScalarOps
{
    using V = double;

    static std::uint64_t bits (double x) noexcept
    {
        std::uint64_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }
    static double fromBits (std::uint64_t b) noexcept
    {
        double x;
        std::memcpy (&x, &b, sizeof x);
        return x;
    }
    static double mask (bool m) noexcept { return fromBits (m ? ~0ull : 0ull); }

    static V set (double x) noexcept { return x; }
    static V add (V a, V b) noexcept { return a + b; }
    static V sub (V a, V b) noexcept { return a - b; }
    static V mul (V a, V b) noexcept { return a * b; }
    static V div (V a, V b) noexcept { return a / b; }
    // As minpd and maxpd: the second operand when the comparison fails, NaNs included.
    static V min (V a, V b) noexcept { return a < b ? a : b; }
    static V max (V a, V b) noexcept { return a > b ? a : b; }
    static V abs (V a) noexcept { return fromBits (bits (a) & 0x7fffffffffffffffull); }
    static V signOf (V a) noexcept { return fromBits (bits (a) & 0x8000000000000000ull); }
    static V xorBits (V a, V b) noexcept { return fromBits (bits (a) ^ bits (b)); }
    static V less (V a, V b) noexcept { return mask (a < b); }
    static V unordered (V a, V b) noexcept { return mask (a != a || b != b); }
    static bool allLanes (V m) noexcept { return bits (m) != 0; }
    static bool noLanes (V m) noexcept { return bits (m) == 0; }
    static V select (V m, V a, V b) noexcept { return fromBits ((bits (m) & bits (a)) | (~bits (m) & bits (b))); }

    // 2^n for an integral n from -1022 to 1023.
    static V powerOfTwo (V n) noexcept { return fromBits (bits (n + (1023.0 + mathtables::roundingShift)) << 52); }

    // shifted holds k in its low bits: the head and tail of 2^((k mod 128) / 128).
    static void lookupPowerOfTwo (V shifted, V& head, V& tail) noexcept
    {
        const size_t j = (std::size_t) (bits (shifted) & (mathtables::stepsPerOctave - 1));
        head = mathtables::powersOfTwo[2 * j];
        tail = mathtables::powersOfTwo[2 * j + 1];
    }
};

} // namespace aurvel
