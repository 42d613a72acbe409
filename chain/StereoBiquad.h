#pragma once

// A biquad section run on both channels at once, with the coefficients broadcast
// once at design time rather than on every sample.

#include "Filters.h"
#include "StereoDouble.h"

namespace aurvel
{

struct StereoCoefficients
{
    StereoDouble b0{1.0}, b1{0.0}, b2{0.0}, a1{0.0}, a2{0.0};

    StereoCoefficients() noexcept = default;
    explicit StereoCoefficients (const BiquadCoefficients& c) noexcept :
        b0 (c.b0), b1 (c.b1), b2 (c.b2), a1 (c.a1), a2 (c.a2)
    {
    }
};

struct StereoBiquadState
{
    StereoDouble s1, s2;

    void clear() noexcept { s1 = s2 = StereoDouble(); }
};

inline StereoDouble processBiquad (const StereoCoefficients& c, StereoBiquadState& s, StereoDouble x) noexcept
{
    return biquadStep<OperatorOps<StereoDouble>> (c, s, x);
}

} // namespace aurvel
