#pragma once

// Drives a limiter the way the chain frame does: each sample goes into a wet delay line
// and the detector, one gain is computed, and the sample written latency steps earlier
// leaves multiplied by it.

#include "TruePeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace aurvel::testing
{

inline float limitThresholdFor (float ceilingDb, bool truePeak)
{
    return std::pow (10.0f, (ceilingDb - (truePeak ? 0.55f : 0.05f)) / 20.0f);
}

inline float ceilingLinear (float ceilingDb)
{
    return std::pow (10.0f, ceilingDb / 20.0f);
}

class LimiterHarness
{
public:
    static int lookaheadFor (double sampleRate) { return std::max (1, (int) std::lround (0.0015 * sampleRate)); }

    explicit LimiterHarness (double sampleRate, int numChannels = 2) :
        LimiterHarness (sampleRate, lookaheadFor (sampleRate), numChannels)
    {
    }

    LimiterHarness (double sampleRate, int lookaheadSamples, int numChannels) :
        channels (numChannels), lookahead (lookaheadSamples), latency (lookaheadSamples + 16)
    {
        limiter.prepare (sampleRate, lookahead);
        reset();
    }

    void reset()
    {
        limiter.reset();
        delay.assign ((size_t) channels, std::vector<float> ((size_t) latency + 1, 0.0f));
        counter = 0;
    }

    // One frame in, one frame out; returns the gain applied to the frame that left.
    double step (const float* in, float* out, bool truePeak, float ceilingDb, bool engageIsExactlyZero = false)
    {
        const float threshold = limitThresholdFor (ceilingDb, truePeak);
        const auto size = (std::int64_t) delay[0].size();

        for (int c = 0; c < channels; ++c)
        {
            delay[(size_t) c][(size_t) (counter % size)] = in[c];
            limiter.detect (c, in[c], truePeak, threshold);
        }

        const double gain = limiter.computeGain (threshold, counter, engageIsExactlyZero);

        for (int c = 0; c < channels; ++c)
        {
            const std::int64_t readAt = ((counter - latency) % size + size) % size;
            out[c] = (float) (gain * delay[(size_t) c][(size_t) readAt]);
        }

        ++counter;
        return gain;
    }

    // Runs a whole mono or multi-channel signal (channel-major) through in one mode.
    struct Result
    {
        std::vector<std::vector<float>> output;
        std::vector<double> gains;
    };

    Result run (const std::vector<std::vector<float>>& input, bool truePeak, float ceilingDb)
    {
        Result r;
        const size_t n = input[0].size();
        r.output.assign (input.size(), std::vector<float> (n));
        r.gains.resize (n);
        std::vector<float> in (input.size()), out (input.size());

        for (size_t i = 0; i < n; ++i)
        {
            for (size_t c = 0; c < input.size(); ++c)
                in[c] = input[c][i];
            r.gains[i] = step (in.data(), out.data(), truePeak, ceilingDb);
            for (size_t c = 0; c < input.size(); ++c)
                r.output[c][i] = out[c];
        }
        return r;
    }

    TruePeakLimiter limiter;
    int channels;
    int lookahead;
    int latency;
    std::int64_t counter = 0;

private:
    std::vector<std::vector<float>> delay;
};

} // namespace aurvel::testing
