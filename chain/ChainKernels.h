#pragma once

// The block kernels of the stages that run on vector lanes, one table per CPU set. Each kernel
// is written once over an ops type; the baseline set runs on any x86-64 CPU, the AVX set where
// the CPU has AVX, and both give the same bits.

#include "BandSplit.h"
#include "DriveClipMix.h"
#include "Glue.h"
#include "StereoBiquad.h"

namespace aurvel
{

struct ChainKernels
{
    const char* name;

    // The active bands over a run in place, as if one after another on each sample.
    void (*toneEq) (const StereoCoefficients* const* coefficients, StereoBiquadState* const* states, int numBands,
                    StereoDouble* x, int numSamples) noexcept;

    // The run's four bands, as the plan's sections make them.
    void (*bandSplit) (const BandSplit::Sections& sections, BandSplit::States& states, const StereoDouble* in,
                       Bands* out, int numSamples) noexcept;

    // The three envelopes over a run, writing each sample's gain exponent; resting[g] tells a band
    // whose envelope stayed at exactly 0.
    void (*glueEnvelopes) (Glue::Envelopes& envelopes, const double (*detected)[Glue::maxRun],
                           double (*exponents)[Glue::maxRun], int numSamples, bool off,
                           bool (&resting)[Glue::numBands]) noexcept;
    void (*glueGains) (Bands* bands, const double (*gains)[Glue::maxRun], const bool (&resting)[Glue::numBands],
                       int numSamples) noexcept;

    // The wet signal: drive, saturation and soft clip of the bands' output, mixed with the reference.
    void (*driveClipMix) (const DriveClipMixAmounts& amounts, const StereoDouble* bandOut,
                          const StereoDouble* reference, const double* gainLinear, const double* mix, StereoDouble* wet,
                          int numSamples) noexcept;

    // Stereo only: a mono chain sums the bands as they are.
    void (*width) (const Bands* bands, const double* const (&widths)[4], StereoDouble* out, int numSamples) noexcept;
};

const ChainKernels& baselineKernels() noexcept;

// The set for this CPU, or the baseline set once forceBaselineKernels has been called;
// stages take it in prepare.
const ChainKernels& chainKernels() noexcept;

// For tests and diagnostics, before any stage is prepared: every later prepare takes the baseline set.
void forceBaselineKernels() noexcept;

} // namespace aurvel
