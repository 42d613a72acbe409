/*
 * Passes each run to the kernel table taken in prepare, which must come first because the pointer
 * starts null; the table must outlive its use here.
 */
#include "DriveClipMix.h"

namespace aurvel
{

void DriveClipMix::prepare (const StagePreparation<Kernels>& preparation) noexcept
{
    kernels = &preparation.kernels;
    amounts.tanh = kernels->tanh;
}

void DriveClipMix::process (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear,
                            const double* mix, StereoDouble* wet, int numSamples) const noexcept
{
    kernels->run (amounts, bandOut, reference, gainLinear, mix, wet, numSamples);
}

} // namespace aurvel
