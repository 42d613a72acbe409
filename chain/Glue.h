#pragma once

// GLUE: three-band peak compression (below 120 Hz, 120 Hz to 4 kHz, above 4 kHz)
// over a 20 ms peak window with a 6 dB soft knee, in four modes.

#include "BandSplit.h"
#include "ChainTypes.h"
#include "ExactMath.h"
#include "StagePreparation.h"

#include <cstdint>

namespace aurvel
{

class Glue
{
public:
    static constexpr int numBands = 3;
    static constexpr int windowLength = 20;
    static constexpr int maxRun = 32;

    struct Envelopes;
    struct Kernels
    {
        // The three envelopes over a run, writing each sample's gain exponent; resting[g] tells a band
        // whose envelope stayed at exactly 0.
        void (*envelopes) (Envelopes& envelopes, const double (*detected)[maxRun], double (*exponents)[maxRun],
                           int numSamples, bool off, bool (&resting)[numBands]) noexcept;
        void (*gains) (Bands* bands, const double (*gains)[maxRun], const bool (&resting)[numBands],
                       int numSamples) noexcept;
        MathKernel exp;
    };

    // Before process.
    void prepare (const StagePreparation<Kernels>& preparation) noexcept;
    void reset() noexcept;

    // Recomputes the time constants only when the mode changes, so the envelopes carry on.
    void setMode (std::int32_t mode) noexcept;
    void setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept;

    // Detects on all processed channels and scales the glue bands in place, a run of up to maxRun samples.
    void process (Bands* bands, int numSamples) noexcept;

    void process (Bands& bands) noexcept { process (&bands, 1); }

    float getReductionDb (int band) const noexcept { return (float) envelopes.bands[band].envDb; }

    struct Band
    {
        double envDb = 0.0;
        double attack = 0.0;
        double release = 0.0;
        // The peak of each closed sub-block of the window, the open one's, and the window's.
        double slots[windowLength]{};
        double subBlockPeak = 0.0;
        double windowPeak = 0.0;
        float ratio = 1.0f;
        float thresholdDb = 0.0f;
        // The knee is worked out only when the level or the block's amounts change.
        float lastLevel = -1.0f;
        float lastWanted = 0.0f;
    };

    // What the envelope kernel moves: the bands, whose windows close their sub-blocks together.
    struct Envelopes
    {
        Band bands[numBands];
        std::int32_t countdown = 0;
        std::int32_t slotIndex = 0;
        std::int32_t subBlockLength = 44;

        // Each window takes its open sub-block's peak, and the next sub-block starts.
        void closeSubBlocks() noexcept;

        // The reduction band g wants at a new level, in dB, remembered with the level.
        double knee (int band, float level) noexcept;
    };

private:
    double sampleRate = 44100.0;
    const Kernels* kernels = nullptr;
    Envelopes envelopes;
    std::int32_t cachedMode = -1;
};

} // namespace aurvel
