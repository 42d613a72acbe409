#pragma once

// The input gain that PUSH and DRIVE ask for, tanh saturation, the soft clip towards
// the ceiling, and MIX against the band reference at the same gain.

#include "ExactMath.h"
#include "StagePreparation.h"
#include "StereoDouble.h"

namespace aurvel
{

// What the kernel reads of the stage; until prepare every tanh is the one-by-one version, with the same results.
struct DriveClipMixAmounts
{
    MathKernel tanh = &tanhOneByOne;
    double saturation = 0.0;
    double clipBlend = 0.0;
    double ceiling = 1.0;
};

class DriveClipMix
{
public:
    static constexpr int maxRun = 32;

    struct Kernels
    {
        // The wet signal: drive, saturation and soft clip of the bands' output, mixed with the reference.
        void (*run) (const DriveClipMixAmounts& amounts, const StereoDouble* bandOut, const StereoDouble* reference,
                     const double* gainLinear, const double* mix, StereoDouble* wet, int numSamples) noexcept;
        MathKernel tanh;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept;

    void setAmounts (double saturationAmount, double clipBlendAmount, float ceilingLinearGain) noexcept
    {
        amounts.saturation = saturationAmount;
        amounts.clipBlend = clipBlendAmount;
        amounts.ceiling = (double) ceilingLinearGain;
    }

    // A run of up to maxRun samples.
    void process (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear,
                  const double* mix, StereoDouble* wet, int numSamples) const noexcept;

private:
    const Kernels* kernels = nullptr;
    DriveClipMixAmounts amounts;
};

} // namespace aurvel
