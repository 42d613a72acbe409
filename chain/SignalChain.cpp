#include "SignalChain.h"

#include "ChainKernels.h"
#include "DenormalGuard.h"
#include "LevelUnits.h"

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
    // This test must come before the max: std::max (NaN, 8000.0) compares false and would return
    // the NaN.
    if (!std::isfinite (rate) || rate <= 0.0)
        return 44100.0;
    // A rate of 4000 becomes 8000; 48000 passes unchanged.
    return std::max (rate, 8000.0);
}

float finiteOrZero (float x) noexcept
{
    // A NaN let into recursive state, such as the punch envelopes, could stay there long after the
    // bad sample.
    return std::isfinite (x) ? x : 0.0f;
}

// Beyond the float range the wet line and the limiter would hold infinities.
double withinFloatRange (double x) noexcept
{
    // For example, 1e39 is a valid double but too large for a float; it becomes FLT_MAX, about
    // 3.4e38.
    return std::clamp (x, -(double) FLT_MAX, (double) FLT_MAX);
}

// Both lanes as floats, each first limited as withinFloatRange does, signed zeros and NaNs alike.
void toFloatPair (StereoDouble x, float* out) noexcept
{
    const __m128d low = _mm_set1_pd (-(double) FLT_MAX), high = _mm_set1_pd ((double) FLT_MAX);
    const __m128d below = _mm_cmplt_pd (x.v, low);
    __m128d v = _mm_or_pd (_mm_and_pd (below, low), _mm_andnot_pd (below, x.v));
    const __m128d above = _mm_cmplt_pd (high, v);
    v = _mm_or_pd (_mm_and_pd (above, high), _mm_andnot_pd (above, v));
    _mm_storel_pi (reinterpret_cast<__m64*> (out), _mm_cvtpd_ps (v));
}
} // namespace

SignalChain::SignalChain()
{
    prepareStages (chainKernels());
    smoothingCoeff = onePoleCoefficient (0.02, sampleRate);
}

void SignalChain::prepareStages (const ChainKernels& kernels) noexcept
{
    bandSplit.prepare ({sampleRate, numChannels, kernels.bandSplit});
    glue.prepare ({sampleRate, numChannels, kernels.glue});
    driveClipMix.prepare ({sampleRate, numChannels, kernels.driveClipMix});
    width.prepare ({sampleRate, numChannels, kernels.width});
    punch.prepare ({sampleRate, numChannels, kernels.punch});
    toneEq.prepare ({sampleRate, numChannels, kernels.toneEq});
    limiter.useKernels (kernels.truePeak);
}

void SignalChain::prepare (double newSampleRate, int newNumChannels, Use use)
{
    metering = use == Use::live;
    reductionMetering = use != Use::offline;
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
    loudness.prepare (sampleRate);

    capture.capturing = false;
    capture.startRequested = false;
    captureDone = false;
    capture.writePosition = 0;
    capture.capacity = metering ? (std::int32_t) (6.0 * sampleRate) : 0;
    for (auto& b : capture.buffers)
        b.assign ((size_t) capture.capacity, 0.0f);

    prepareStages (kernels);
    smoothingCoeff = onePoleCoefficient (0.02, sampleRate);

    reset();
}

// Leaves the capture and the published meters alone, so a reset on its own doesn't interrupt a
// recording.
void SignalChain::reset()
{
    // The counter restarts together with the delay lines and the limiter, since it gives the
    // positions used in both.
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
    // Holds when bypassed too, because the dry signal is read from the lines at the same delay as
    // the wet one.
    return lookahead + 16;
}

double SignalChain::getCaptureProgress() const noexcept
{
    // Returns 0 both before a capture and after it ends; captureDone tells the two apart.
    if (!capture.capturing.load())
        return 0.0;
    // Halfway through 264600 samples this gives 132300 / 264600 = 0.5. The floor of 1 avoids
    // dividing by an offline chain's zero capacity.
    return (double) capture.writePosition.load() / (double) std::max (capture.capacity, 1);
}

void SignalChain::startCaptureIfRequested() noexcept
{
    // The exchange consumes the request, so it starts one capture only. A request made during a
    // capture restarts it from the first sample.
    if (capture.startRequested.exchange (false))
    {
        // The position is cleared before the flag goes up, so a reader that sees the new capture
        // doesn't see the old position.
        capture.writePosition = 0;
        capture.capturing = true;
    }
}

void SignalChain::advanceCapture() noexcept
{
    // fetch_add returns the old position, so adding 1 gives the count after this sample: with
    // capacity 264600, old position 264599 ends the capture.
    if (capture.writePosition.fetch_add (1) + 1 >= capture.capacity)
    {
        // captureDone is raised only if this call is the one that turns capturing off; a capture
        // already stopped elsewhere isn't reported as done.
        bool expected = true;
        if (capture.capturing.compare_exchange_strong (expected, false))
            captureDone = true;
    }
}

void SignalChain::process (float* const* channelData, int numChannelsIn, int numSamples,
                           const ChainSettings& settings) noexcept
{
    // A stereo chain given one channel runs as mono; channels beyond the count are left untouched.
    const int count = std::min ((int) numChannels, numChannelsIn);
    if (count <= 0)
        return;

    // A named object, so that it lasts until process returns.
    const DenormalGuard noDenormals;

    startCaptureIfRequested();

    // A block without samples only publishes the glue meters: it must not use up the snap.
    if (numSamples > 0)
    {
        // Targets are computed once and stay fixed for the block; only the smoothed values move
        // from sample to sample.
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

        // A block of 100 samples runs as chunks of 32, 32, 32 and 4.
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
        // The stored pair starts as 0 dB and 1.0, which already match, so a first call at 0 dB
        // computes nothing.
        lastGainDb = gainDb;
        lastGainLinear = dbToGain (gainDb);
    }
    return lastGainLinear;
}

template <int numProcessed>
void SignalChain::processChunk (float* const* channelData, int offset, int length, const BlockAmounts& amounts) noexcept
{
    constexpr bool stereo = numProcessed == 2;
    Path& p = path;

    // Comes first because punch, width, drive, mix and the limiter all read the arrays it fills.
    smoothControls (amounts, length);
    toneEq.update (amounts.eqTargetDb);

    // Scrubbed input; the second lane stays silent for a mono chain.
    for (int i = 0; i < length; ++i)
        p.dry[i] = StereoDouble ((double) finiteOrZero (channelData[0][offset + i]),
                                 stereo ? (double) finiteOrZero (channelData[1][offset + i]) : 0.0);

    // The signal path.
    std::copy_n (p.dry, length, p.signal);
    toneEq.process (p.signal, length);
    applyPunch (length);
    bandSplit.process (p.signal, p.bands, length);
    // Taken before glue changes the bands, so the reference carries EQ and punch but no glue or
    // width.
    for (int i = 0; i < length; ++i)
        p.reference[i] = BandSplit::sum (p.bands[i]);
    glue.process (p.bands, length);
    const double* const widths[4] = {controls.widths[0], controls.widths[1], controls.widths[2], controls.widths[3]};
    width.process (p.bands, widths, p.signal, length, stereo);
    driveClipMix.process (p.signal, p.reference, controls.gainLinear, controls.mix, p.signal, length);
    engageIntoLimiter (length);
    limit (numProcessed, length, amounts);

    // The taps after the path, and the output, written here alone.
    captureInput (numProcessed, length);
    measureLoudness (stereo, length);
    hearOutput (numProcessed, length, amounts);
    for (int ch = 0; ch < numProcessed; ++ch)
        for (int i = 0; i < length; ++i)
            channelData[ch][offset + i] = heard[i][ch];
    publishMeters (stereo, length);

    // Moved last: limit needs the position of this chunk's first sample for both its write and its
    // read.
    sampleCounter += length;
}

void SignalChain::smoothControls (const BlockAmounts& amounts, int length) noexcept
{
    Controls& c = controls;
    if (smoothed.isSettled (amounts))
    {
        const double settled[8] = {gainToLinear (smoothed.gainDb),
                                   smoothed.engage,
                                   smoothed.mix,
                                   smoothed.punch,
                                   smoothed.widths[0],
                                   smoothed.widths[1],
                                   smoothed.widths[2],
                                   smoothed.widths[3]};
        // Whole arrays are filled, so every later chunk settled on the very same bits can reuse them.
        if (!settledFillValid || std::memcmp (settled, settledFill, sizeof settled) != 0)
        {
            // A 4-sample chunk can be followed by one of 32; filling only the current length would
            // leave 28 stale values to be reused.
            std::fill_n (c.gainLinear, chunkLength, settled[0]);
            std::fill_n (c.engage, chunkLength, settled[1]);
            std::fill_n (c.mix, chunkLength, settled[2]);
            std::fill_n (c.punch, chunkLength, settled[3]);
            for (int w = 0; w < 4; ++w)
                std::fill_n (c.widths[w], chunkLength, settled[4 + w]);
            std::memcpy (settledFill, settled, sizeof settled);
            settledFillValid = true;
        }
        return;
    }

    // The glide overwrites the arrays. If the controls later settled on the same values as before,
    // the comparison would match and leftover glide values would be played.
    settledFillValid = false;
    for (int i = 0; i < length; ++i)
    {
        // Steps before storing, so the first sample has already moved: with a coefficient of
        // 0.999, a mix going from 1 to 0 starts at 0.999.
        smoothed.step (amounts, smoothingCoeff);
        c.gainLinear[i] = gainToLinear (smoothed.gainDb);
        c.engage[i] = smoothed.engage;
        c.mix[i] = smoothed.mix;
        c.punch[i] = smoothed.punch;
        for (int w = 0; w < 4; ++w)
            c.widths[w][i] = smoothed.widths[w];
    }
}

void SignalChain::applyPunch (int length) noexcept
{
    // One gain for both channels, from the louder.
    Path& p = path;
    // Lanes of -0.5 and 0.25 give 0.5. A mono chain's silent second lane can't win.
    for (int i = 0; i < length; ++i)
        p.loudest[i] = p.signal[i].abs().maxLane();
    punch.process (p.loudest, controls.punch, tuning.punchDepth, p.punchGain, length);
    for (int i = 0; i < length; ++i)
        p.signal[i] = p.signal[i] * StereoDouble (p.punchGain[i]);
}

void SignalChain::engageIntoLimiter (int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        // With dry 0.4, signal 0.8 and engage 0.25, the wet value is 0.4 + 0.4 * 0.25 = 0.5.
        const StereoDouble dry = path.dry[i];
        toFloatPair (dry + (path.signal[i] - dry) * StereoDouble (controls.engage[i]), limited.wet[i]);
        toFloatPair (dry, limited.dry[i]);
    }
}

void SignalChain::limit (int numProcessed, int length, const BlockAmounts& amounts) noexcept
{
    Limited& l = limited;

    // The lines are long enough for the whole chunk to go in first; a mono chain's second slot is never read.
    delayLines.writePairs (sampleCounter, l.wet[0], l.dry[0], length);
    // Peaks are measured on the undelayed wet signal, so the gain can fall before the peak leaves
    // the delay lines.
    limiter.detect (l.wet[0], 2, numProcessed, length, amounts.truePeak, amounts.limitThreshold, l.peaks);
    limiter.computeGains (l.peaks, length, amounts.limitThreshold, sampleCounter, controls.engage, l.gain);
    // With a latency of 82, the sample written at position 0 comes out at position 82, in the
    // third full chunk.
    delayLines.readPairs (sampleCounter - latency, l.delayedWet[0], l.delayedDry[0], length);

    // The delayed, limited output; bypassed, the delayed dry signal.
    for (int i = 0; i < length; ++i)
    {
        // The exact comparison works because SmoothedControls sets engage to 0 once it falls below
        // 0.00001.
        const bool bypassed = controls.engage[i] == 0.0;
        const double gain = l.gain[i];
        for (int ch = 0; ch < 2; ++ch)
        {
            const bool used = ch < numProcessed;
            const float dry = used ? l.delayedDry[i][ch] : 0.0f;
            // An unused second slot is written as zero, since measureLoudness reads both slots
            // even for mono.
            l.delayedDry[i][ch] = dry;
            l.processed[i][ch] = !used ? 0.0f : bypassed ? dry : (float) (gain * (double) l.delayedWet[i][ch]);
        }
    }
}

void SignalChain::captureInput (int numProcessed, int length) noexcept
{
    // Only this thread starts a capture, so one that is off here stays off through the chunk.
    if (!capture.capturing.load())
        return;
    // The flag is checked again for each sample, because advanceCapture clears it when the buffers
    // are full.
    for (int i = 0; i < length && capture.capturing.load(); ++i)
    {
        const std::int32_t position = capture.writePosition.load();
        if (position >= 0 && position < capture.capacity)
        {
            capture.buffers[0][(size_t) position] = (float) path.dry[i].left();
            if (numProcessed == 2)
                capture.buffers[1][(size_t) position] = (float) path.dry[i].right();
        }
        // Also runs when nothing was stored; that is what ends a capture with zero capacity.
        advanceCapture();
    }
}

void SignalChain::measureLoudness (bool stereo, int length) noexcept
{
    // matchDb as each sample's HEAR step sees it.
    if (!metering)
    {
        std::fill_n (matchDb, length, loudness.getMatchDb());
        return;
    }
    loudness.addRun (limited.processed, limited.delayedDry, length, stereo, matchDb, meters);
}

void SignalChain::hearOutput (int numProcessed, int length, const BlockAmounts& amounts) noexcept
{
    // AURVEL at rest plays the processed output as it is.
    const bool atRest = amounts.hearMode != Before && amounts.hearMode != SameLoud && hear.getBeforeMix() == 0.0 &&
                        hear.getMatchGain() == 1.0;
    if (atRest)
    {
        std::memcpy (heard, limited.processed, (size_t) length * sizeof heard[0]);
        return;
    }
    for (int i = 0; i < length; ++i)
    {
        // Stepped once per sample, outside the channel loop, so both channels share the same fade
        // and match gain.
        hear.step (amounts.hearMode, matchDb[i], smoothingCoeff);
        for (int ch = 0; ch < numProcessed; ++ch)
            heard[i][ch] = hear.heard (limited.processed[i][ch], limited.delayedDry[i][ch]);
    }
}

void SignalChain::publishMeters (bool stereo, int length) noexcept
{
    // Once per chunk: the meters end as they would after every sample's rise (a NaN never raises them).
    if (!reductionMetering || length == 0)
        return;
    double lowestGain = limited.gain[0];
    for (int i = 0; i < length; ++i)
        lowestGain = limited.gain[i] < lowestGain ? limited.gain[i] : lowestGain;
    reductionMeter.publish (meters.limiterReductionDb, lowestGain);

    if (!metering)
        return;
    float outputPeak = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        float peak = std::abs (limited.processed[i][0]);
        if (stereo)
            peak = std::max (peak, std::abs (limited.processed[i][1]));
        outputPeak = peak > outputPeak ? peak : outputPeak;
    }
    raiseMaxHold (meters.outputPeak, outputPeak);
}

} // namespace aurvel
