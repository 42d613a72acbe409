#include "SignalChain.h"

#include "ChainKernels.h"
#include "DenormalGuard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace aurvel
{
namespace
{
// Below 8 kHz the K-weighting and the splits have no room under Nyquist; a rate that is
// no rate at all would divide by zero in every time constant.
double usableSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return 44100.0;
    return std::max (rate, 8000.0);
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Beyond the float range the wet line and the limiter would hold infinities.
double withinFloatRange (double x) noexcept
{
    return std::clamp (x, -(double) FLT_MAX, (double) FLT_MAX);
}

// Both lanes as floats, each first limited as withinFloatRange does, signed zeros and NaNs alike.
void toFloatPair (StereoDouble x, float* out) noexcept
{
#if AURVEL_STEREO_SSE2
    const __m128d low = _mm_set1_pd (-(double) FLT_MAX), high = _mm_set1_pd ((double) FLT_MAX);
    const __m128d below = _mm_cmplt_pd (x.v, low);
    __m128d v = _mm_or_pd (_mm_and_pd (below, low), _mm_andnot_pd (below, x.v));
    const __m128d above = _mm_cmplt_pd (high, v);
    v = _mm_or_pd (_mm_and_pd (above, high), _mm_andnot_pd (above, v));
    _mm_storel_pi (reinterpret_cast<__m64*> (out), _mm_cvtpd_ps (v));
#else
    out[0] = (float) withinFloatRange (x.left());
    out[1] = (float) withinFloatRange (x.right());
#endif
}
} // namespace

SignalChain::SignalChain()
{
    smoothingCoeff = onePoleCoefficient (0.02, sampleRate);
    punch.prepare (sampleRate);
}

void SignalChain::prepare (double newSampleRate, int newNumChannels, Use use)
{
    metering = use == Use::live;
    const ChainKernels& kernels = chainKernels();
    sampleRate = usableSampleRate (newSampleRate);
    numChannels = std::clamp (newNumChannels, 1, 2);

    lookahead = std::max (1, (int) std::lround (0.0015 * sampleRate));
    latency = lookahead + 16;
    delaySize = 1;
    while (delaySize < lookahead + 24)
        delaySize <<= 1;

    // Twice the length, so that a whole chunk can go in before the first of its samples comes out.
    delayLines.prepare (2 * delaySize);
    limiter.prepare (sampleRate, lookahead);
    bandSplit.prepare (sampleRate, kernels);
    loudness.prepare (sampleRate);

    capture.capturing = false;
    capture.startRequested = false;
    captureDone = false;
    capture.writePosition = 0;
    capture.capacity = metering ? (std::int32_t) (6.0 * sampleRate) : 0;
    for (auto& b : capture.buffers)
        b.assign ((size_t) capture.capacity, 0.0f);

    glue.prepare (sampleRate, kernels);
    driveClipMix.prepare (kernels);
    width.prepare (kernels);
    punch.prepare (sampleRate);
    toneEq.prepare (sampleRate, kernels);
    smoothingCoeff = onePoleCoefficient (0.02, sampleRate);

    reset();
}

void SignalChain::reset()
{
    sampleCounter = 0;
    delayLines.clear();
    limiter.reset();
    toneEq.reset();
    bandSplit.reset();
    glue.reset();
    punch.reset();
    loudness.reset();
    hear.reset();
    snapPending = true;
    settledFillValid = false;
}

int SignalChain::getLatencySamples() const noexcept
{
    return lookahead + 16;
}

double SignalChain::getCaptureProgress() const noexcept
{
    if (! capture.capturing.load())
        return 0.0;
    return (double) capture.writePosition.load() / (double) std::max (capture.capacity, 1);
}

void SignalChain::startCaptureIfRequested() noexcept
{
    if (capture.startRequested.exchange (false))
    {
        capture.writePosition = 0;
        capture.capturing = true;
    }
}

void SignalChain::advanceCapture() noexcept
{
    if (capture.writePosition.fetch_add (1) + 1 >= capture.capacity)
    {
        bool expected = true;
        if (capture.capturing.compare_exchange_strong (expected, false))
            captureDone = true;
    }
}

void SignalChain::process (float* const* channelData, int numChannelsIn, int numSamples, const ChainSettings& settings) noexcept
{
    const int count = std::min ((int) numChannels, numChannelsIn);
    if (count <= 0)
        return;

    const DenormalGuard noDenormals;

    startCaptureIfRequested();

    // A block without samples only publishes the glue meters: it must not use up the snap.
    if (numSamples > 0)
    {
        const BlockAmounts amounts = computeBlockAmounts (settings, tuning);
        glue.setMode (amounts.glueMode);
        glue.setAmounts (amounts.glueAmount, amounts.glueThresholdOffsetDb, tuning);
        driveClipMix.setAmounts (amounts.saturation, amounts.clipBlend, amounts.ceilingLinear);

        if (snapPending)
        {
            smoothed.snap (amounts);
            toneEq.snap (amounts.eqTargetDb);
            hear.snap (amounts.hearMode);
            snapPending = false;
        }

        for (int offset = 0; offset < numSamples; offset += chunkLength)
        {
            const int length = std::min (chunkLength, numSamples - offset);
            if (count == 2)
                processChunk<2> (channelData, offset, length, amounts);
            else
                processChunk<1> (channelData, offset, length, amounts);
        }
    }

    if (metering)
        for (int g = 0; g < Glue::numBands; ++g)
            meters.glueReductionDb[g].exchange (glue.getReductionDb (g));
}

double SignalChain::gainToLinear (double gainDb) noexcept
{
    // The gain only changes while it glides, so the exponential is skipped once it settles.
    if (gainDb != lastGainDb)
    {
        lastGainDb = gainDb;
        lastGainLinear = std::exp (gainDb * 0.11512925464970229);
    }
    return lastGainLinear;
}

template <int numProcessed>
void SignalChain::processChunk (float* const* channelData, int offset, int length, const BlockAmounts& amounts) noexcept
{
    constexpr bool stereo = numProcessed == 2;
    auto& k = scratch;

    // Smoothing, and the EQ's 32-sample step at the chunk's first sample.
    if (smoothed.isSettled (amounts))
    {
        const double settled[8] = { gainToLinear (smoothed.gainDb), smoothed.engage, smoothed.mix, smoothed.punch,
                                    smoothed.widths[0], smoothed.widths[1], smoothed.widths[2], smoothed.widths[3] };
        // Whole arrays are filled, so every later chunk settled on the very same bits can reuse them.
        if (! settledFillValid || std::memcmp (settled, settledFill, sizeof settled) != 0)
        {
            std::fill_n (k.gainLinear, chunkLength, settled[0]);
            std::fill_n (k.engage, chunkLength, settled[1]);
            std::fill_n (k.mix, chunkLength, settled[2]);
            std::fill_n (k.punch, chunkLength, settled[3]);
            for (int w = 0; w < 4; ++w)
                std::fill_n (k.widths[w], chunkLength, settled[4 + w]);
            std::memcpy (settledFill, settled, sizeof settled);
            settledFillValid = true;
        }
    }
    else
    {
        settledFillValid = false;
        for (int i = 0; i < length; ++i)
        {
            smoothed.step (amounts, smoothingCoeff);
            k.gainLinear[i] = gainToLinear (smoothed.gainDb);
            k.engage[i] = smoothed.engage;
            k.mix[i] = smoothed.mix;
            k.punch[i] = smoothed.punch;
            for (int w = 0; w < 4; ++w)
                k.widths[w][i] = smoothed.widths[w];
        }
    }
    toneEq.update (amounts.eqTargetDb);

    // Scrubbed input and the capture; the second lane stays silent for a mono chain.
    // Only this thread starts a capture, so one that is off at the chunk's start stays off through it.
    const bool mayCapture = capture.capturing.load();
    for (int i = 0; i < length; ++i)
    {
        const float left = finiteOrZero (channelData[0][offset + i]);
        const float right = stereo ? finiteOrZero (channelData[1][offset + i]) : 0.0f;
        k.dry[i] = StereoDouble ((double) left, (double) right);

        if (mayCapture && capture.capturing.load())
        {
            const std::int32_t position = capture.writePosition.load();
            if (position >= 0 && position < capture.capacity)
            {
                capture.buffers[0][(size_t) position] = left;
                if (stereo)
                    capture.buffers[1][(size_t) position] = right;
            }
            advanceCapture();
        }
    }

    // Tone EQ, then punch: one gain from the loudest channel.
    std::copy_n (k.dry, length, k.signal);
    toneEq.process (k.signal, length);
    for (int i = 0; i < length; ++i)
        k.loudest[i] = k.signal[i].abs().maxLane();
    punch.process (k.loudest, k.punch, tuning.punchDepth, k.punchGain, length);
    for (int i = 0; i < length; ++i)
        k.signal[i] = k.signal[i] * StereoDouble (k.punchGain[i]);

    // Band split, glue, width.
    bandSplit.process (k.signal, k.bands, length);
    for (int i = 0; i < length; ++i)
        k.reference[i] = BandSplit::sum (k.bands[i]);
    glue.process (k.bands, length);
    const double* const widths[4] = { k.widths[0], k.widths[1], k.widths[2], k.widths[3] };
    width.process (k.bands, widths, k.signal, length, stereo);

    // Drive, soft clip, mix, and the engage crossfade into the limiter, as (left, right) floats.
    driveClipMix.process (k.signal, k.reference, k.gainLinear, k.mix, k.signal, length);
    for (int i = 0; i < length; ++i)
    {
        toFloatPair (k.dry[i] + (k.signal[i] - k.dry[i]) * StereoDouble (k.engage[i]), k.wet[i]);
        toFloatPair (k.dry[i], k.dryIn[i]);
    }

    // The lookahead limiter and the delayed, limited output.
    // The lines are long enough for the whole chunk to go in first; a mono chain's second slot is never read.
    delayLines.writePairs (sampleCounter, k.wet[0], k.dryIn[0], length);
    limiter.detect (k.wet[0], 2, numProcessed, length, amounts.truePeak, amounts.limitThreshold, k.peaks);
    limiter.computeGains (k.peaks, length, amounts.limitThreshold, sampleCounter, k.engage, k.limiterGain);
    delayLines.readPairs (sampleCounter - latency, k.delayedWet[0], k.delayedDry[0], length);

    // What the host hears; AURVEL at rest plays the processed output as it is.
    const bool hearAtRest = amounts.hearMode != Before && amounts.hearMode != SameLoud
                         && hear.getBeforeMix() == 0.0 && hear.getMatchGain() == 1.0;

    for (int i = 0; i < length; ++i)
    {
        const bool bypassed = k.engage[i] == 0.0;
        const double limiterGain = k.limiterGain[i];
        for (int ch = 0; ch < 2; ++ch)
        {
            const bool used = ch < numProcessed;
            const float dry = used ? k.delayedDry[i][ch] : 0.0f;
            k.delayedDry[i][ch] = dry;
            k.processed[i][ch] = ! used ? 0.0f : bypassed ? dry : (float) (limiterGain * (double) k.delayedWet[i][ch]);
        }
        if (hearAtRest)
            for (int ch = 0; ch < numProcessed; ++ch)
                channelData[ch][offset + i] = k.processed[i][ch];
    }

    // Loudness of output and input; matchDb as each sample's HEAR step sees it.
    if (metering)
    {
        for (int i = 0; i < length; ++i)
        {
            k.matchDb[i] = loudness.getMatchDb();
            loudness.addSample (StereoDouble (k.processed[i][0], k.processed[i][1]),
                                StereoDouble (k.delayedDry[i][0], k.delayedDry[i][1]), stereo);
            loudness.advance (meters);
        }
    }
    else
    {
        std::fill_n (k.matchDb, length, loudness.getMatchDb());
    }

    if (! hearAtRest)
        for (int i = 0; i < length; ++i)
        {
            hear.step (amounts.hearMode, k.matchDb[i], smoothingCoeff);
            for (int ch = 0; ch < numProcessed; ++ch)
                channelData[ch][offset + i] = hear.heard (k.processed[i][ch], k.delayedDry[i][ch]);
        }

    // The max-hold meters.
    if (metering)
    {
        for (int i = 0; i < length; ++i)
        {
            reductionMeter.publish (meters.limiterReductionDb, k.limiterGain[i]);
            float outputPeak = std::abs (k.processed[i][0]);
            if (stereo)
                outputPeak = std::max (outputPeak, std::abs (k.processed[i][1]));
            raiseMaxHold (meters.outputPeak, outputPeak);
        }
    }

    sampleCounter += length;
}

} // namespace aurvel
