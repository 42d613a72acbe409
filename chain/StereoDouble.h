#pragma once

// Two double lanes, one per channel, so both channels of a stereo path run through
// the same instructions; each lane rounds exactly as scalar double code would.

// x86-64 only: SSE2 is the baseline every such CPU has.
#include <emmintrin.h>

namespace aurvel
{

struct StereoDouble
{
    __m128d v;

    StereoDouble() noexcept : v (_mm_setzero_pd()) {}
    explicit StereoDouble (__m128d value) noexcept : v (value) {}
    // Explicit, so a scalar gain must be spread over both lanes visibly, as in StereoDouble
    // (gain).
    explicit StereoDouble (double both) noexcept : v (_mm_set1_pd (both)) {}
    // _mm_set_pd takes the high lane first, hence the reversed arguments; left must sit in the low
    // lane for left(), load and store to agree.
    StereoDouble (double left, double right) noexcept : v (_mm_set_pd (right, left)) {}

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    // Two doubles in memory, left first.
    static StereoDouble load (const double* p) noexcept { return StereoDouble (_mm_loadu_pd (p)); }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }

    friend StereoDouble operator+ (StereoDouble a, StereoDouble b) noexcept
    {
        return StereoDouble (_mm_add_pd (a.v, b.v));
    }
    friend StereoDouble operator- (StereoDouble a, StereoDouble b) noexcept
    {
        return StereoDouble (_mm_sub_pd (a.v, b.v));
    }
    friend StereoDouble operator* (StereoDouble a, StereoDouble b) noexcept
    {
        return StereoDouble (_mm_mul_pd (a.v, b.v));
    }
    friend StereoDouble operator/ (StereoDouble a, StereoDouble b) noexcept
    {
        return StereoDouble (_mm_div_pd (a.v, b.v));
    }

    // The lanes exchanged: (right, left).
    StereoDouble swapped() const noexcept { return StereoDouble (_mm_shuffle_pd (v, v, 1)); }
    StereoDouble abs() const noexcept { return StereoDouble (_mm_andnot_pd (_mm_set1_pd (-0.0), v)); }

    StereoDouble& operator+= (StereoDouble b) noexcept { return *this = *this + b; }

    double lane (int channel) const noexcept { return channel == 0 ? left() : right(); }

    // The larger lane; the values compared are never NaN because inputs are scrubbed.
    double maxLane() const noexcept
    {
        // Signs count here, so callers wanting a peak take abs() first: -0.5 and 0.25 would
        // otherwise give 0.25.
        const double a = left(), b = right();
        return a < b ? b : a;
    }
};

} // namespace aurvel
