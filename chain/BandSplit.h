#pragma once

// The four-band Linkwitz-Riley split at 120 Hz, 1 kHz and 4 kHz. All-passes give each
// band the phase of the splits it skipped, so the bands sum to an all-passed copy.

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
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    Bands process (StereoDouble s) noexcept
    {
        Bands b;
        b.low = processBiquad (allPass1k, lowAllPass1k,
                    processBiquad (allPass4k, lowAllPass4k,
                        processBiquad (lowPass120, lowPass120B, processBiquad (lowPass120, lowPass120A, s))));

        const StereoDouble r = processBiquad (highPass120, highPass120B, processBiquad (highPass120, highPass120A, s));
        const StereoDouble m = processBiquad (lowPass4k, lowPass4kB, processBiquad (lowPass4k, lowPass4kA, r));
        b.high = processBiquad (allPass1k, highAllPass1k,
                     processBiquad (highPass4k, highPass4kB, processBiquad (highPass4k, highPass4kA, r)));

        b.lowMid = processBiquad (lowPass1k, lowPass1kB, processBiquad (lowPass1k, lowPass1kA, m));
        b.highMid = processBiquad (highPass1k, highPass1kB, processBiquad (highPass1k, highPass1kA, m));
        return b;
    }

    // The same split over a run of samples, bit for bit the same as sample by sample: crossover
    // by crossover with the states held in locals, or with AVX two sections side by side.
    void process (const StereoDouble* in, Bands* out, int numSamples) noexcept;

    // The plain sum of the bands before glue and width, in band order.
    static StereoDouble sum (const Bands& b) noexcept
    {
        return b.low + b.lowMid + b.highMid + b.high;
    }

private:
    void processPairs (const StereoDouble* in, Bands* out, int numSamples) noexcept;

    // Two sections per 256-bit vector, each coefficient as (first, first, second, second).
    struct PairCoefficients
    {
        double b0[4], b1[4], b2[4], a1[4], a2[4];
    };
    void setPair (PairCoefficients& pair, const StereoCoefficients& first, const StereoCoefficients& second) noexcept;

    bool pairsAvailable = false;
    PairCoefficients split120Pair, allPass4kLowPass4kPair, allPass1kLowPass4kPair, highPass4kLowPass1kPair,
        allPass1kHighPass1kPair;
    StereoCoefficients lowPass120, highPass120, lowPass1k, highPass1k, allPass1k, lowPass4k, highPass4k, allPass4k;

    StereoBiquadState lowPass120A, lowPass120B, highPass120A, highPass120B;
    StereoBiquadState lowPass4kA, lowPass4kB, highPass4kA, highPass4kB;
    StereoBiquadState lowPass1kA, lowPass1kB, highPass1kA, highPass1kB;
    StereoBiquadState lowAllPass4k, lowAllPass1k, highAllPass1k;
};

} // namespace aurvel
