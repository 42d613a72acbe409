#pragma once

// The input gain that PUSH and DRIVE ask for, tanh saturation, the soft clip towards
// the ceiling, and MIX against the band reference at the same gain.

#include "StereoDouble.h"

#include <cmath>

namespace aurvel
{

class DriveClipMix
{
public:
    void setAmounts (double saturationAmount, double clipBlendAmount, float ceilingLinearGain) noexcept
    {
        saturation = saturationAmount;
        clipBlend = clipBlendAmount;
        ceiling = (double) ceilingLinearGain;
    }

    StereoDouble process (StereoDouble bandOut, StereoDouble reference, double gainLinear, double mix) const noexcept
    {
        const StereoDouble gain (gainLinear);
        const StereoDouble j = gain * bandOut;
        const StereoDouble s = softClip (saturate (j));
        const StereoDouble r = gain * reference;
        return r + (s - r) * StereoDouble (mix);
    }

private:
    StereoDouble saturate (StereoDouble j) const noexcept
    {
        // With no saturation, j + (tanh(j) - j) * 0 equals j + (+0 * 0), signed zeros included.
        if (saturation == 0.0)
            return j + StereoDouble (0.0 * saturation);
        const double l = j.left(), r = j.right();
        return { l + (std::tanh (l) - l) * saturation, r + (std::tanh (r) - r) * saturation };
    }

    StereoDouble softClip (StereoDouble s) const noexcept
    {
        if (! (clipBlend > 0.0))
            return s;
        const double l = s.left(), r = s.right();
        return { l + clipBlend * (ceiling * std::tanh (l / ceiling) - l),
                 r + clipBlend * (ceiling * std::tanh (r / ceiling) - r) };
    }

    double saturation = 0.0;
    double clipBlend = 0.0;
    double ceiling = 1.0;
};

} // namespace aurvel
