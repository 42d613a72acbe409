/*
 * Turns five band gains into biquad coefficients and filters a stereo run with the bands that are
 * not flat. update() moves the gains, redesigns the bands that moved and lists the active ones;
 * process() hands that list to the kernel.
 */
#include "ToneEq.h"

#include <cmath>

namespace aurvel
{

// Keeps a pointer to the kernels, so they must outlive this object. Existing coefficients keep the
// old rate until update() redesigns them.
void ToneEq::prepare (const StagePreparation<Kernels>& preparation) noexcept
{
    sampleRate = preparation.sampleRate;
    kernels = &preparation.kernels;
}

void ToneEq::reset() noexcept
{
    for (auto& s : states)
        s.clear();
}

void ToneEq::snap (const double (&targetDb)[numBands]) noexcept
{
    for (int b = 0; b < numBands; ++b)
        currentDb[b] = targetDb[b];
    // The gains now equal their targets, so without this flag update() would skip the redesign.
    forceUpdate = true;
}

BiquadCoefficients ToneEq::design (int band, double gainDb) const noexcept
{
    const auto at = [this] (double freqHz) { return belowNyquist (freqHz, sampleRate); };
    switch (band)
    {
        case 0:
            return designShelf (false, at (100.0), gainDb, 0.7071, sampleRate);
        case 1:
            return designPeak (at (300.0), gainDb, 0.9, sampleRate);
        case 2:
            return designPeak (at (1200.0), gainDb, 0.9, sampleRate);
        case 3:
            return designPeak (at (4000.0), gainDb, 0.9, sampleRate);
        default:
            return designShelf (true, at (10000.0), gainDb, 0.7071, sampleRate);
    }
}

void ToneEq::update (const double (&targetDb)[numBands]) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const double distance = std::abs (currentDb[b] - targetDb[b]);
        if (!forceUpdate && !(distance > 0.0001))
            continue;

        // From 0 dB towards 6 the steps give 3.6, then 5.04. Within 0.001 dB the gain lands on the
        // target itself, since only an exact 0 switches a band off.
        currentDb[b] = distance < 0.001 ? targetDb[b] : targetDb[b] + 0.4 * (currentDb[b] - targetDb[b]);
        coefficients[b] = StereoCoefficients (design (b, currentDb[b]));

        const bool nowActive = currentDb[b] != 0.0;
        // A band coming back must not replay the state it had when it went quiet.
        if (nowActive && !active[b])
            states[b].clear();
        active[b] = nowActive;
    }
    forceUpdate = false;

    // Rebuilt in ascending order, which keeps the kernel running the bands in band order.
    numActive = 0;
    for (int b = 0; b < numBands; ++b)
        if (active[b])
            activeBands[numActive++] = b;
}

void ToneEq::process (StereoDouble* x, int numSamples) noexcept
{
    const StereoCoefficients* c[numBands];
    StereoBiquadState* s[numBands];
    for (int k = 0; k < numActive; ++k)
    {
        c[k] = &coefficients[activeBands[k]];
        s[k] = &states[activeBands[k]];
    }
    kernels->run (c, s, numActive, x, numSamples);
}

} // namespace aurvel
