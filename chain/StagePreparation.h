#pragma once

// What a stage is prepared with: the rate, the channels, and its own part of the kernel table
// of the instruction set the chain runs on. A stage declares the entry points it needs as its
// Kernels; ChainKernels.h gathers every stage's into the table.

namespace aurvel
{

template <class Kernels> struct StagePreparation
{
    double sampleRate;
    int numChannels;
    const Kernels& kernels;
};

} // namespace aurvel
