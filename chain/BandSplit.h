#pragma once

// The four-band Linkwitz-Riley split at 120 Hz, 1 kHz and 4 kHz. All-passes give each
// band the phase of the splits it skipped, so the bands sum to an all-passed copy.

#include "StagePreparation.h"
#include "StereoBiquad.h"

namespace aurvel
{

struct Bands
{
    StereoDouble low, lowMid, highMid, high;
};

class BandSplit
{
public:
    // The section designs that the split's plan of steps (BandSplitKernel.h) names.
    enum Design
    {
        lowPass120,
        highPass120,
        lowPass1k,
        highPass1k,
        allPass1k,
        lowPass4k,
        highPass4k,
        allPass4k,
        numDesigns
    };

    // Two sections run side by side in each step of the plan (the last alone), each with its own state.
    static constexpr int numSteps = 8;
    using Sections = StereoCoefficients[numDesigns];
    using States = StereoBiquadState[numSteps][2];

    struct Kernels
    {
        // The run's four bands, as the plan's sections make them.
        void (*run) (const Sections& sections, States& states, const StereoDouble* in, Bands* out,
                     int numSamples) noexcept;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept;
    void reset() noexcept;

    // A run of any length, each sample's bands as the sections in the plan's order make them.
    void process (const StereoDouble* in, Bands* out, int numSamples) noexcept;

    // The plain sum of the bands before glue and width, in band order.
    static StereoDouble sum (const Bands& b) noexcept { return b.low + b.lowMid + b.highMid + b.high; }

private:
    const Kernels* kernels = nullptr;
    Sections sections;
    States states;
};

} // namespace aurvel
