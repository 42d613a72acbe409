#pragma once

// The wet (into the limiter) and dry (input) lines of both channel slots, long enough
// for the lookahead; indexed by the running sample counter.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace aurvel
{

class DelayLines
{
public:
    // size must be a power of two; may allocate.
    void prepare (std::int32_t size)
    {
        mask = size - 1;
        wet.assign ((size_t) size * 2, 0.0f);
        dry.assign ((size_t) size * 2, 0.0f);
    }

    void clear() noexcept
    {
        std::fill (wet.begin(), wet.end(), 0.0f);
        std::fill (dry.begin(), dry.end(), 0.0f);
    }

    // A run of both channel slots as (left, right) pairs, the first at counter; in and out.
    void writePairs (std::int64_t counter, const float* wetPairs, const float* dryPairs, int numSamples) noexcept
    {
        forSegments (counter, numSamples,
                     [&] (size_t at, int done, int n)
                     {
                         std::copy_n (wetPairs + 2 * done, 2 * n, wet.begin() + (std::ptrdiff_t) at);
                         std::copy_n (dryPairs + 2 * done, 2 * n, dry.begin() + (std::ptrdiff_t) at);
                     });
    }

    void readPairs (std::int64_t counter, float* wetPairs, float* dryPairs, int numSamples) const noexcept
    {
        forSegments (counter, numSamples,
                     [&] (size_t at, int done, int n)
                     {
                         std::copy_n (wet.begin() + (std::ptrdiff_t) at, 2 * n, wetPairs + 2 * done);
                         std::copy_n (dry.begin() + (std::ptrdiff_t) at, 2 * n, dryPairs + 2 * done);
                     });
    }

private:
    // Calls f (first slot, samples before, samples) for the one or two stretches that a run occupies in the lines.
    template <typename F> void forSegments (std::int64_t counter, int numSamples, F&& f) const noexcept
    {
        int done = 0;
        while (done < numSamples)
        {
            const size_t at = slot (counter + done, 0);
            const int n = std::min (numSamples - done, mask + 1 - (int) (at / 2));
            f (at, done, n);
            done += n;
        }
    }

    // Masking a negative counter gives the non-negative remainder, so reads before the
    // lines have filled land on the cleared slots.
    size_t slot (std::int64_t counter, int channel) const noexcept
    {
        return (size_t) (counter & (std::int64_t) mask) * 2 + (size_t) channel;
    }

    // Before prepare, room for the default latency and a whole chunk, as prepare gives.
    std::int32_t mask = 255;
    std::vector<float> wet = std::vector<float> (512, 0.0f);
    std::vector<float> dry = std::vector<float> (512, 0.0f);
};

} // namespace aurvel
