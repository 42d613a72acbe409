#pragma once

// The input gain that PUSH and DRIVE ask for, tanh saturation, the soft clip towards
// the ceiling, and MIX against the band reference at the same gain.

#include "CpuFeatures.h"
#include "ExactMath.h"
#include "StereoDouble.h"

namespace aurvel
{

class DriveClipMix
{
public:
    static constexpr int maxRun = 32;

    // Picks the tanh kernel; until then every tanh is std::tanh, with the same results.
    void prepare() noexcept
    {
        tanhKernel = exactTanhKernel().run;
        pairsAvailable = cpuHasAvx();
    }

    void setAmounts (double saturationAmount, double clipBlendAmount, float ceilingLinearGain) noexcept
    {
        saturation = saturationAmount;
        clipBlend = clipBlendAmount;
        ceiling = (double) ceilingLinearGain;
    }

    // A run of up to maxRun samples, each tanh pass over the whole run, with AVX two samples to a vector lane for lane.
    void process (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear, const double* mix,
                  StereoDouble* wet, int numSamples) const noexcept
    {
#if AURVEL_AVX_KERNELS
        if (pairsAvailable)
        {
            processPairs (bandOut, reference, gainLinear, mix, wet, numSamples);
            return;
        }
#endif
        StereoDouble s[maxRun];
        double lanes[2 * maxRun];

        for (int i = 0; i < numSamples; ++i)
            s[i] = StereoDouble (gainLinear[i]) * bandOut[i];

        // With no saturation, j + (tanh(j) - j) * 0 equals j + (+0 * 0), signed zeros included.
        if (saturation == 0.0)
        {
            for (int i = 0; i < numSamples; ++i)
                s[i] = s[i] + StereoDouble (0.0 * saturation);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                s[i].store (lanes + 2 * i);
            tanhKernel (lanes, 2 * numSamples);
            const StereoDouble amount (saturation);
            for (int i = 0; i < numSamples; ++i)
                s[i] = s[i] + (StereoDouble::load (lanes + 2 * i) - s[i]) * amount;
        }

        if (clipBlend > 0.0)
        {
            const StereoDouble c (ceiling);
            for (int i = 0; i < numSamples; ++i)
                (s[i] / c).store (lanes + 2 * i);
            tanhKernel (lanes, 2 * numSamples);
            const StereoDouble blend (clipBlend);
            for (int i = 0; i < numSamples; ++i)
                s[i] = s[i] + blend * (c * StereoDouble::load (lanes + 2 * i) - s[i]);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const StereoDouble r = StereoDouble (gainLinear[i]) * reference[i];
            wet[i] = r + (s[i] - r) * StereoDouble (mix[i]);
        }
    }

    StereoDouble process (StereoDouble bandOut, StereoDouble reference, double gainLinear, double mix) const noexcept
    {
        StereoDouble wet;
        process (&bandOut, &reference, &gainLinear, &mix, &wet, 1);
        return wet;
    }

private:
    void processPairs (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear,
                       const double* mix, StereoDouble* wet, int numSamples) const noexcept;

    MathKernel tanhKernel = &tanhOneByOne;
    bool pairsAvailable = false;
    double saturation = 0.0;
    double clipBlend = 0.0;
    double ceiling = 1.0;
};

} // namespace aurvel
