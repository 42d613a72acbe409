#pragma once

// The table of kernels of one instruction set: every stage's own Kernels, gathered. Each kernel is
// written once over an ops type (chain/*Kernel.h, the math in chain/simd/MathFunctions.h), and
// kernelSetFor builds the whole table from one set's ops; each set's file in chain/simd/
// instantiates it. Every set gives the same bits.

#include "BandSplit.h"
#include "BandSplitKernel.h"
#include "CpuFeatures.h"
#include "DriveClipMix.h"
#include "DriveClipMixKernel.h"
#include "Glue.h"
#include "GlueKernel.h"
#include "Punch.h"
#include "ToneEq.h"
#include "ToneEqKernel.h"
#include "TruePeakKernel.h"
#include "Width.h"
#include "WidthKernel.h"
#include "simd/MathKernelRuns.h"

namespace aurvel
{

struct ChainKernels
{
    const char* name;
    ToneEq::Kernels toneEq;
    BandSplit::Kernels bandSplit;
    Glue::Kernels glue;
    DriveClipMix::Kernels driveClipMix;
    Width::Kernels width;
    Punch::Kernels punch;
    TruePeakDetector::Kernels truePeak;
};

// Ops works on four doubles (the stages' lanes) and, as Ops::Floats, on the set's floats; MathOps on the
// set's own register of doubles.
template <class Ops, class MathOps> constexpr ChainKernels kernelSetFor (const char* name) noexcept
{
    return {
        name,
        {&kernels::toneEq<Ops>},
        {&kernels::bandSplit<Ops>},
        {&kernels::glueEnvelopes<Ops>, &kernels::glueGains<Ops>, &MathKernelRuns<MathOps>::exp},
        {&kernels::driveClipMix<Ops>, &MathKernelRuns<MathOps>::tanh},
        {&kernels::width<Ops>},
        {&MathKernelRuns<MathOps>::exp},
        {&kernels::truePeakPhasePeak<typename Ops::Floats>, Ops::Floats::lanes},
    };
}

// The table of the given set, or of the best set below it that this CPU runs.
const ChainKernels& chainKernelsFor (InstructionSet set) noexcept;

// The table of chosenInstructionSet (); stages take their part of it in prepare.
const ChainKernels& chainKernels() noexcept;

const ChainKernels& baselineKernels() noexcept;

// For tests and diagnostics, before any stage is prepared: every later prepare takes the baseline set.
void forceBaselineKernels() noexcept;

} // namespace aurvel
