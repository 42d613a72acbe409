#pragma once

// The true peak of what the plug-in sends out, for the meter output a generic panel shows. The
// chain's own detector is told the largest level of the run so far, so only the samples whose
// neighbourhood could exceed it are interpolated and the meter costs little beside the chain.

#include <ChainKernels.h>
#include <TruePeakLimiter.h>

#include <algorithm>
#include <array>

namespace aurvel::lv2
{

class Lv2OutputTruePeak
{
public:
    Lv2OutputTruePeak()
    {
        for (auto& detector : detectors)
        {
            detector.design();
            detector.useKernels (chainKernels().truePeak);
        }
    }

    // The largest true peak (linear) of channels[c][0, numSamples) for the first numChannels (1 or 2);
    // the detector reads 16 samples back, so a block's last samples count in the next block.
    float measure (float* const* channels, int numChannels, int numSamples) noexcept
    {
        float levels[TruePeakDetector::maxRun];
        float largest = 0.0f;
        for (int c = 0; c < std::min (numChannels, (int) detectors.size()); ++c)
            for (int start = 0; start < numSamples; start += TruePeakDetector::maxRun)
            {
                const int count = std::min (TruePeakDetector::maxRun, numSamples - start);
                detectors[(size_t) c].process (channels[c] + start, count, true, largest, levels);
                for (int i = 0; i < count; ++i)
                    largest = std::max (largest, levels[i]);
            }
        return largest;
    }

private:
    std::array<TruePeakDetector, 2> detectors;
};

} // namespace aurvel::lv2
