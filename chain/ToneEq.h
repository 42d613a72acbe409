#pragma once

// The five-band tone EQ (LOW shelf, three peaks, AIR shelf). Gains step towards
// their targets every 32 samples; bands at exactly 0 dB cost nothing.

#include "StereoBiquad.h"

namespace aurvel
{

class ToneEq
{
public:
    static constexpr int numBands = 5;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Jumps straight to the targets; the next update redesigns every band.
    void snap (const double (&targetDb)[numBands]) noexcept;

    // One 32-sample step: each moving band covers 60 % of its remaining distance.
    void update (const double (&targetDb)[numBands]) noexcept;

    StereoDouble process (StereoDouble x) noexcept
    {
        for (int i = 0; i < numActive; ++i)
        {
            const int b = activeBands[i];
            x = processBiquad (coefficients[b], states[b], x);
        }
        return x;
    }

    // A run in place, bit for bit the same as sample by sample: band by band with each band's state
    // held in locals, or with AVX two bands at once, the second a sample behind the first.
    void process (StereoDouble* x, int numSamples) noexcept
    {
#if AURVEL_AVX_KERNELS
        if (pairsAvailable && numActive > 1)
        {
            processPairs (x, numSamples);
            return;
        }
#endif
        for (int a = 0; a < numActive; ++a)
        {
            const int b = activeBands[a];
            const StereoCoefficients c = coefficients[b];
            StereoBiquadState s = states[b];
            for (int i = 0; i < numSamples; ++i)
                x[i] = processBiquad (c, s, x[i]);
            states[b] = s;
        }
    }

    double getCurrentDb (int band) const noexcept { return currentDb[band]; }
    bool isActive (int band) const noexcept { return active[band]; }

private:
    BiquadCoefficients design (int band, double gainDb) const noexcept;
    void processPairs (StereoDouble* x, int numSamples) noexcept;

    bool pairsAvailable = false;
    double sampleRate = 44100.0;
    StereoCoefficients coefficients[numBands];
    StereoBiquadState states[numBands];
    bool forceUpdate = false;
    bool active[numBands] {};
    double currentDb[numBands] {};
    int activeBands[numBands] {};
    int numActive = 0;
};

} // namespace aurvel
