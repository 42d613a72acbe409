#include "DriveClipMix.h"

#include "ChainKernels.h"

namespace aurvel
{

void DriveClipMix::prepare (const ChainKernels& chosen) noexcept
{
    kernels = &chosen;
    amounts.tanh = mathKernels().tanh;
}

void DriveClipMix::process (const StereoDouble* bandOut, const StereoDouble* reference, const double* gainLinear,
                            const double* mix, StereoDouble* wet, int numSamples) const noexcept
{
    kernels->driveClipMix (amounts, bandOut, reference, gainLinear, mix, wet, numSamples);
}

} // namespace aurvel
