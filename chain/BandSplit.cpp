/*
 * Designs the split's filter sections for one sample rate and passes each run to the prepared
 * kernel, carrying the filter states over so consecutive blocks join seamlessly.
 */
#include "BandSplit.h"

namespace aurvel
{

void BandSplit::prepare (const StagePreparation<Kernels>& preparation) noexcept
{
    // Only the address is kept, so the kernel table must outlive every later process call.
    kernels = &preparation.kernels;
    const double sampleRate = preparation.sampleRate;
    const auto make = [sampleRate] (ButterworthKind kind, double freqHz)
    { return StereoCoefficients (designButterworth (kind, belowNyquist (freqHz, sampleRate), sampleRate)); };

    // The plan runs each low-pass and high-pass twice in series, so one Butterworth design serves
    // both halves of a Linkwitz-Riley slope.
    sections[lowPass120] = make (ButterworthKind::lowPass, 120.0);
    sections[highPass120] = make (ButterworthKind::highPass, 120.0);
    sections[lowPass1k] = make (ButterworthKind::lowPass, 1000.0);
    sections[highPass1k] = make (ButterworthKind::highPass, 1000.0);
    sections[allPass1k] = make (ButterworthKind::allPass, 1000.0);
    sections[lowPass4k] = make (ButterworthKind::lowPass, 4000.0);
    sections[highPass4k] = make (ButterworthKind::highPass, 4000.0);
    sections[allPass4k] = make (ButterworthKind::allPass, 4000.0);
}

// Clears the filter memory but keeps the designs; prepare does not clear it.
void BandSplit::reset() noexcept
{
    for (auto& step : states)
        for (auto& s : step)
            s.clear();
}

void BandSplit::process (const StereoDouble* in, Bands* out, int numSamples) noexcept
{
    kernels->run (sections, states, in, out, numSamples);
}

} // namespace aurvel
