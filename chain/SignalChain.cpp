#include "SignalChain.h"

#include "DenormalGuard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace aurvel
{
namespace
{
constexpr int eqUpdateInterval = 32;

bool isValidSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0;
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
} // namespace

SignalChain::SignalChain()
{
    smoothingCoeff = onePoleCoefficient (0.02, sampleRate);
    punch.prepare (sampleRate);
}

void SignalChain::prepare (double newSampleRate, int newNumChannels)
{
    // A rate that is no rate at all would divide by zero in every time constant.
    sampleRate = isValidSampleRate (newSampleRate) ? newSampleRate : 44100.0;
    numChannels = std::clamp (newNumChannels, 1, 2);

    lookahead = std::max (1, (int) std::lround (0.0015 * sampleRate));
    latency = lookahead + 16;
    delaySize = 1;
    while (delaySize < lookahead + 24)
        delaySize <<= 1;

    delayLines.prepare (delaySize);
    limiter.prepare (sampleRate, lookahead);
    bandSplit.prepare (sampleRate);
    loudness.prepare (sampleRate);

    capture.capturing = false;
    capture.startRequested = false;
    captureDone = false;
    capture.writePosition = 0;
    capture.capacity = (std::int32_t) (6.0 * sampleRate);
    for (auto& b : capture.buffers)
        b.assign ((size_t) capture.capacity, 0.0f);

    glue.prepare (sampleRate);
    punch.prepare (sampleRate);
    toneEq.prepare (sampleRate);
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

        processSamples (channelData, count, numSamples, amounts);
    }

    for (int g = 0; g < Glue::numBands; ++g)
        meters.glueReductionDb[g].exchange (glue.getReductionDb (g));
}

void SignalChain::processSamples (float* const* channelData, int count, int numSamples, const BlockAmounts& amounts) noexcept
{
    const bool stereo = count == 2;
    const double c = smoothingCoeff;

    for (int i = 0; i < numSamples; ++i)
    {
        smoothed.step (amounts, c);
        if (i % eqUpdateInterval == 0)
            toneEq.update (amounts.eqTargetDb);

        // The gain only changes while it glides, so the exponential is skipped once it settles.
        if (smoothed.gainDb != lastGainDb)
        {
            lastGainDb = smoothed.gainDb;
            lastGainLinear = std::exp (lastGainDb * 0.11512925464970229);
        }
        const double gainLinear = lastGainLinear;

        const float inLeft = finiteOrZero (channelData[0][i]);
        const float inRight = stereo ? finiteOrZero (channelData[1][i]) : 0.0f;
        const StereoDouble dry ((double) inLeft, (double) inRight);

        const bool capturing = capture.capturing.load();
        if (capturing)
        {
            const std::int32_t position = capture.writePosition.load();
            if (position >= 0 && position < capture.capacity)
            {
                capture.buffers[0][(size_t) position] = inLeft;
                if (stereo)
                    capture.buffers[1][(size_t) position] = inRight;
            }
        }

        const StereoDouble postEq = toneEq.process (dry);

        if (capturing)
            advanceCapture();

        const double punchGain = punch.process (postEq.abs().maxLane(), smoothed.punch, tuning.punchDepth);

        Bands bands = bandSplit.process (postEq * StereoDouble (punchGain));
        const StereoDouble bandReference = BandSplit::sum (bands);
        glue.process (bands);
        const StereoDouble bandOut = Width::process (bands, smoothed.widths, stereo);

        const StereoDouble wet = driveClipMix.process (bandOut, bandReference, gainLinear, smoothed.mix);
        const StereoDouble chainOut = dry + (wet - dry) * StereoDouble (smoothed.engage);

        for (int ch = 0; ch < count; ++ch)
        {
            const double out = withinFloatRange (chainOut.lane (ch));
            delayLines.write (sampleCounter, ch, (float) out, (float) dry.lane (ch));
            limiter.detect (ch, out, amounts.truePeak, amounts.limitThreshold);
        }

        const bool bypassed = smoothed.engage == 0.0;
        const double limiterGain = limiter.computeGain (amounts.limitThreshold, sampleCounter, bypassed);

        hear.step (amounts.hearMode, loudness.getMatchDb(), c);

        const std::int64_t readAt = sampleCounter - latency;
        float processed[2] = { 0.0f, 0.0f };
        float delayedDry[2] = { 0.0f, 0.0f };
        float outputPeak = 0.0f;
        for (int ch = 0; ch < count; ++ch)
        {
            delayedDry[ch] = delayLines.dryAt (readAt, ch);
            processed[ch] = bypassed ? delayedDry[ch] : (float) (limiterGain * (double) delayLines.wetAt (readAt, ch));
            outputPeak = std::max (outputPeak, std::abs (processed[ch]));
        }
        loudness.addSample (StereoDouble (processed[0], processed[1]), StereoDouble (delayedDry[0], delayedDry[1]), stereo);
        for (int ch = 0; ch < count; ++ch)
            channelData[ch][i] = hear.heard (processed[ch], delayedDry[ch]);

        loudness.advance (meters);

        reductionMeter.publish (meters.limiterReductionDb, limiterGain);
        raiseMaxHold (meters.outputPeak, outputPeak);

        ++sampleCounter;
    }
}

} // namespace aurvel
