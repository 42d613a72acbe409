#pragma once

// PUNCH: a transient shaper that compares a fast and a slow peak envelope of the
// loudest channel and turns the difference into one gain for all channels.

#include "ExactMath.h"
#include "StagePreparation.h"
#include "StereoDouble.h"

namespace aurvel
{

class Punch
{
public:
    struct Kernels
    {
        MathKernel exp;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept;
    void reset() noexcept;

    // Takes the loudest |postEq| of this sample and the smoothed punch amount; returns the linear gain.
    double process (double loudest, double amount, double depth) noexcept;

    // The same over a run of up to maxRun samples, every gain through one exp pass.
    static constexpr int maxRun = 32;
    void process (const double* loudest, const double* amounts, double depth, double* gains, int numSamples) noexcept;

    double getGainDb() const noexcept { return gainDb; }

private:
    // Moves the envelopes and the smoothed gain by one sample.
    void step (double loudest, double amount, double depth) noexcept;
    void followWithoutGain (const double* loudest, int numSamples) noexcept;

    MathKernel expKernel = &expOneByOne;
    double fastEnv = 0.0;
    double slowEnv = 0.0;
    double gainDb = 0.0;
    double fastAttack = 0.0;
    double slowAttack = 0.0;
    double release = 0.0;
    double gainSmoothing = 0.0;
    double lastGainDb = 0.0;
    double lastGain = 1.0;
};

} // namespace aurvel
