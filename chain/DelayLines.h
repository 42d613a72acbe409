#pragma once

// The wet (into the limiter) and dry (input) lines of both channel slots, long enough
// for the lookahead; indexed by the running sample counter.

#include <algorithm>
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

    void write (std::int64_t counter, int channel, float wetSample, float drySample) noexcept
    {
        const size_t i = slot (counter, channel);
        wet[i] = wetSample;
        dry[i] = drySample;
    }

    // A run of one channel, the first sample at counter.
    void write (std::int64_t counter, int channel, const float* wetSamples, const float* drySamples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const size_t at = slot (counter + i, channel);
            wet[at] = wetSamples[i];
            dry[at] = drySamples[i];
        }
    }

    float wetAt (std::int64_t counter, int channel) const noexcept { return wet[slot (counter, channel)]; }
    float dryAt (std::int64_t counter, int channel) const noexcept { return dry[slot (counter, channel)]; }

private:
    // Masking a negative counter gives the non-negative remainder, so reads before the
    // lines have filled land on the cleared slots.
    size_t slot (std::int64_t counter, int channel) const noexcept
    {
        return (size_t) (counter & (std::int64_t) mask) * 2 + (size_t) channel;
    }

    std::int32_t mask = 127;
    std::vector<float> wet = std::vector<float> (256, 0.0f);
    std::vector<float> dry = std::vector<float> (256, 0.0f);
};

} // namespace aurvel
