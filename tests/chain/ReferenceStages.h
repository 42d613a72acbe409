#pragma once

// The stages the chain runs over blocks of vector lanes, written plainly, one sample at a time:
// what every kernel set must reproduce bit for bit. Each uses the operations, in the order, that
// the stage's definition gives.

#include "BandSplit.h"
#include "ChainKernels.h"
#include "ExactMath.h"
#include "ToneEq.h"

#include <array>
#include <cmath>

namespace aurvel::test
{

// The kernel sets each test of a kernel runs on: every set, each as the best this CPU runs at or below it.
inline std::array<const ChainKernels*, 3> kernelSets()
{
    return {&chainKernelsFor (InstructionSet::sse2), &chainKernelsFor (InstructionSet::avx2),
            &chainKernelsFor (InstructionSet::avx512)};
}

// The split as its crossovers read: the 120 Hz split, the 4 kHz split of the rest, the 1 kHz split of
// the middle, with all-passes giving each band the phase of the splits it skipped.
class ReferenceBandSplit
{
public:
    explicit ReferenceBandSplit (double sampleRate)
    {
        const auto make = [sampleRate] (ButterworthKind kind, double freqHz)
        { return StereoCoefficients (designButterworth (kind, belowNyquist (freqHz, sampleRate), sampleRate)); };
        lowPass120 = make (ButterworthKind::lowPass, 120.0);
        highPass120 = make (ButterworthKind::highPass, 120.0);
        lowPass1k = make (ButterworthKind::lowPass, 1000.0);
        highPass1k = make (ButterworthKind::highPass, 1000.0);
        allPass1k = make (ButterworthKind::allPass, 1000.0);
        lowPass4k = make (ButterworthKind::lowPass, 4000.0);
        highPass4k = make (ButterworthKind::highPass, 4000.0);
        allPass4k = make (ButterworthKind::allPass, 4000.0);
    }

    Bands process (StereoDouble s)
    {
        Bands b;
        b.low = processBiquad (
            allPass1k, lowAllPass1k,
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

private:
    StereoCoefficients lowPass120, highPass120, lowPass1k, highPass1k, allPass1k, lowPass4k, highPass4k, allPass4k;
    StereoBiquadState lowPass120A, lowPass120B, highPass120A, highPass120B;
    StereoBiquadState lowPass4kA, lowPass4kB, highPass4kA, highPass4kB;
    StereoBiquadState lowPass1kA, lowPass1kB, highPass1kA, highPass1kB;
    StereoBiquadState lowAllPass4k, lowAllPass1k, highAllPass1k;
};

// Mid/side width band by band, lane by lane mid + side on the left and mid - side on the right.
inline StereoDouble referenceWidth (const Bands& b, const double (&widths)[4], bool stereo)
{
    if (!stereo)
        return BandSplit::sum (b);

    const auto widen = [] (StereoDouble band, double width)
    {
        const StereoDouble half (0.5);
        const StereoDouble mid = (band + band.swapped()) * half;
        const StereoDouble side = (band - band.swapped()) * half * StereoDouble (width);
        return mid + side;
    };

    StereoDouble out = widen (b.low, widths[0]);
    out += widen (b.lowMid, widths[1]);
    out += widen (b.highMid, widths[2]);
    out += widen (b.high, widths[3]);
    return out;
}

// Drive, saturation, soft clip and mix with the one-by-one tanh, one sample.
inline StereoDouble referenceDriveClipMix (double saturation, double clipBlend, double ceiling, StereoDouble bandOut,
                                           StereoDouble reference, double gainLinear, double mix)
{
    const auto tanhOf = [] (StereoDouble x) { return StereoDouble (exactTanh (x.left()), exactTanh (x.right())); };
    StereoDouble s = StereoDouble (gainLinear) * bandOut;
    // With no saturation, j + (tanh(j) - j) * 0 equals j + (+0 * 0), signed zeros included.
    if (saturation == 0.0)
        s = s + StereoDouble (0.0 * saturation);
    else
        s = s + (tanhOf (s) - s) * StereoDouble (saturation);
    if (clipBlend > 0.0)
    {
        const StereoDouble c (ceiling);
        s = s + StereoDouble (clipBlend) * (c * tanhOf (s / c) - s);
    }
    const StereoDouble r = StereoDouble (gainLinear) * reference;
    return r + (s - r) * StereoDouble (mix);
}

// The tone EQ's active bands one after another on one sample, with the coefficients a ToneEq designs
// on each update; a band coming back starts from a clean state, as in the stage.
class ReferenceToneEq
{
public:
    explicit ReferenceToneEq (double sampleRate) { eq.prepare ({sampleRate, 2, baselineKernels().toneEq}); }

    void snap (const double (&targetDb)[ToneEq::numBands]) { eq.snap (targetDb); }

    void update (const double (&targetDb)[ToneEq::numBands])
    {
        eq.update (targetDb);
        for (int b = 0; b < ToneEq::numBands; ++b)
        {
            if (eq.isActive (b) && !wasActive[b])
                states[b].clear();
            wasActive[b] = eq.isActive (b);
        }
    }

    StereoDouble process (StereoDouble x)
    {
        for (int b = 0; b < ToneEq::numBands; ++b)
            if (eq.isActive (b))
                x = processBiquad (eq.getCoefficients (b), states[b], x);
        return x;
    }

private:
    ToneEq eq;
    StereoBiquadState states[ToneEq::numBands];
    bool wasActive[ToneEq::numBands]{};
};

} // namespace aurvel::test
