#pragma once

// GLUE: three-band peak compression (below 120 Hz, 120 Hz to 4 kHz, above 4 kHz)
// over a 20 ms peak window with a 6 dB soft knee, in four modes.

#include "BandSplit.h"
#include "ChainTypes.h"
#include "ExactMath.h"
#include "Filters.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace aurvel
{

class Glue
{
public:
    static constexpr int numBands = 3;
    static constexpr int windowLength = 20;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Recomputes the time constants only when the mode changes, so the envelopes carry on.
    void setMode (std::int32_t mode) noexcept;
    void setAmounts (float glueAmount, float thresholdOffsetDb, const ChainTuning& tuning) noexcept;

    static constexpr int maxRun = 32;

    // Detects on all processed channels and scales the glue bands in place, a run of up to maxRun samples.
    void process (Bands* bands, int numSamples) noexcept;

    void process (Bands& bands) noexcept { process (&bands, 1); }

    float getReductionDb (int band) const noexcept { return (float) bandState[band].envDb; }

private:
    struct PeakWindow
    {
        double slots[windowLength] {};
        double subBlockPeak = 0.0;
        double windowPeak = 0.0;
        std::int32_t slotIndex = 0;
        std::int32_t countdown = 0;

        void closeSubBlock (std::int32_t subBlockLength) noexcept;
        void clear() noexcept { *this = PeakWindow(); }
    };

    struct Band
    {
        double envDb = 0.0;
        double attack = 0.0;
        double release = 0.0;
        PeakWindow window;
        float ratio = 1.0f;
        float thresholdDb = 0.0f;
        // The knee is worked out only when the level or the block's amounts change.
        float lastLevel = -1.0f;
        float lastWanted = 0.0f;

        // Moves the envelope over a run of detector values, writing each sample's gain exponent
        // -envDb * ln(10)/20; true when the envelope stayed at exactly 0 throughout.
        bool run (const double* detected, double* exponents, int numSamples, bool off, std::int32_t subBlockLength) noexcept;

        void updateWanted (float level) noexcept;
    };

    // All three envelopes in vector lanes, two by two or with AVX all in one vector; false (with
    // nothing done) if their windows are out of step.
    bool runLanes (const double (*detected)[maxRun], double (*exponents)[maxRun], int numSamples, bool off,
                   bool (&resting)[numBands]) noexcept;
    bool runLanesAvx (const double (*detected)[maxRun], double (*exponents)[maxRun], int numSamples, bool off,
                      bool (&resting)[numBands]) noexcept;
    static void applyGainsAvx (Bands* bands, const double (*gains)[maxRun], int numSamples) noexcept;

public:
    // The knee for a new level of one band; for runLanes' helpers.
    double updateWantedOf (int band, float level) noexcept
    {
        bandState[band].updateWanted (level);
        return (double) bandState[band].lastWanted;
    }

private:

    double sampleRate = 44100.0;
    MathKernel expKernel = &expOneByOne;
    bool avxAvailable = false;
    Band bandState[numBands];
    std::int32_t cachedMode = -1;
    std::int32_t subBlock = 44;
};

} // namespace aurvel
