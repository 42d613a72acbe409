#pragma once

// The five-band tone EQ (LOW shelf, three peaks, AIR shelf). Gains step towards
// their targets every 32 samples; bands at exactly 0 dB cost nothing.

#include "StagePreparation.h"
#include "StereoBiquad.h"

namespace aurvel
{

class ToneEq
{
public:
    static constexpr int numBands = 5;

    struct Kernels
    {
        // The active bands over a run in place, as if one after another on each sample.
        void (*run) (const StereoCoefficients* const* coefficients, StereoBiquadState* const* states, int numBands,
                     StereoDouble* x, int numSamples) noexcept;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept;
    void reset() noexcept;

    // Jumps straight to the targets; the next update redesigns every band.
    void snap (const double (&targetDb)[numBands]) noexcept;

    // One 32-sample step: each moving band covers 60 % of its remaining distance.
    void update (const double (&targetDb)[numBands]) noexcept;

    // A run in place, band after band in the order of the bands.
    void process (StereoDouble* x, int numSamples) noexcept;

    double getCurrentDb (int band) const noexcept { return currentDb[band]; }
    bool isActive (int band) const noexcept { return active[band]; }
    const StereoCoefficients& getCoefficients (int band) const noexcept { return coefficients[band]; }

private:
    BiquadCoefficients design (int band, double gainDb) const noexcept;

    const Kernels* kernels = nullptr;
    double sampleRate = 44100.0;
    StereoCoefficients coefficients[numBands];
    StereoBiquadState states[numBands];
    bool forceUpdate = false;
    bool active[numBands]{};
    double currentDb[numBands]{};
    int activeBands[numBands]{};
    int numActive = 0;
};

} // namespace aurvel
