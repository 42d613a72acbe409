#include "BandSplit.h"

#include "CpuFeatures.h"

#include <initializer_list>

namespace aurvel
{

void BandSplit::prepare (double sampleRate) noexcept
{
    const auto make = [sampleRate] (ButterworthKind kind, double freqHz)
    {
        return StereoCoefficients (designButterworth (kind, belowNyquist (freqHz, sampleRate), sampleRate));
    };

    lowPass120 = make (ButterworthKind::lowPass, 120.0);
    highPass120 = make (ButterworthKind::highPass, 120.0);
    lowPass1k = make (ButterworthKind::lowPass, 1000.0);
    highPass1k = make (ButterworthKind::highPass, 1000.0);
    allPass1k = make (ButterworthKind::allPass, 1000.0);
    lowPass4k = make (ButterworthKind::lowPass, 4000.0);
    highPass4k = make (ButterworthKind::highPass, 4000.0);
    allPass4k = make (ButterworthKind::allPass, 4000.0);

    setPair (split120Pair, lowPass120, highPass120);
    setPair (allPass4kLowPass4kPair, allPass4k, lowPass4k);
    setPair (allPass1kLowPass4kPair, allPass1k, lowPass4k);
    setPair (highPass4kLowPass1kPair, highPass4k, lowPass1k);
    setPair (allPass1kHighPass1kPair, allPass1k, highPass1k);
    pairsAvailable = cpuHasAvx();
}

void BandSplit::setPair (PairCoefficients& pair, const StereoCoefficients& first, const StereoCoefficients& second) noexcept
{
    const auto fill = [] (double (&lanes)[4], StereoDouble a, StereoDouble b)
    {
        lanes[0] = lanes[1] = a.left();
        lanes[2] = lanes[3] = b.left();
    };
    fill (pair.b0, first.b0, second.b0);
    fill (pair.b1, first.b1, second.b1);
    fill (pair.b2, first.b2, second.b2);
    fill (pair.a1, first.a1, second.a1);
    fill (pair.a2, first.a2, second.a2);
}

void BandSplit::process (const StereoDouble* in, Bands* out, int numSamples) noexcept
{
#if AURVEL_AVX_KERNELS
    if (pairsAvailable)
    {
        processPairs (in, out, numSamples);
        return;
    }
#endif

    // The 120 Hz split and the low band's all-passes; the rest of the signal waits in lowMid.
    {
        const StereoCoefficients lp = lowPass120, hp = highPass120, ap4 = allPass4k, ap1 = allPass1k;
        StereoBiquadState lpA = lowPass120A, lpB = lowPass120B, hpA = highPass120A, hpB = highPass120B;
        StereoBiquadState low4 = lowAllPass4k, low1 = lowAllPass1k;
        for (int i = 0; i < numSamples; ++i)
        {
            const StereoDouble s = in[i];
            out[i].low = processBiquad (ap1, low1, processBiquad (ap4, low4, processBiquad (lp, lpB, processBiquad (lp, lpA, s))));
            out[i].lowMid = processBiquad (hp, hpB, processBiquad (hp, hpA, s));
        }
        lowPass120A = lpA;
        lowPass120B = lpB;
        highPass120A = hpA;
        highPass120B = hpB;
        lowAllPass4k = low4;
        lowAllPass1k = low1;
    }

    // The 4 kHz split of that rest; the part below 4 kHz waits in highMid.
    {
        const StereoCoefficients lp = lowPass4k, hp = highPass4k, ap1 = allPass1k;
        StereoBiquadState lpA = lowPass4kA, lpB = lowPass4kB, hpA = highPass4kA, hpB = highPass4kB, high1 = highAllPass1k;
        for (int i = 0; i < numSamples; ++i)
        {
            const StereoDouble r = out[i].lowMid;
            out[i].highMid = processBiquad (lp, lpB, processBiquad (lp, lpA, r));
            out[i].high = processBiquad (ap1, high1, processBiquad (hp, hpB, processBiquad (hp, hpA, r)));
        }
        lowPass4kA = lpA;
        lowPass4kB = lpB;
        highPass4kA = hpA;
        highPass4kB = hpB;
        highAllPass1k = high1;
    }

    // The 1 kHz split of the middle.
    {
        const StereoCoefficients lp = lowPass1k, hp = highPass1k;
        StereoBiquadState lpA = lowPass1kA, lpB = lowPass1kB, hpA = highPass1kA, hpB = highPass1kB;
        for (int i = 0; i < numSamples; ++i)
        {
            const StereoDouble m = out[i].highMid;
            out[i].lowMid = processBiquad (lp, lpB, processBiquad (lp, lpA, m));
            out[i].highMid = processBiquad (hp, hpB, processBiquad (hp, hpA, m));
        }
        lowPass1kA = lpA;
        lowPass1kB = lpB;
        highPass1kA = hpA;
        highPass1kB = hpB;
    }
}

void BandSplit::reset() noexcept
{
    for (auto* s : { &lowPass120A, &lowPass120B, &highPass120A, &highPass120B, &lowPass4kA, &lowPass4kB,
                     &highPass4kA, &highPass4kB, &lowPass1kA, &lowPass1kB, &highPass1kA, &highPass1kB,
                     &lowAllPass4k, &lowAllPass1k, &highAllPass1k })
        s->clear();
}

} // namespace aurvel
