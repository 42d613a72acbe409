#pragma once

// The whole audio engine of one stereo (or mono) signal path. Reading processChunk()
// reads the signal path: EQ and punch, band split, glue and width, drive and clip,
// the lookahead limiter; then the taps: capture, loudness, HEAR and the meters.

#include "BandSplit.h"
#include "BlockAmounts.h"
#include "ChainTypes.h"
#include "DelayLines.h"
#include "DriveClipMix.h"
#include "Glue.h"
#include "HearMonitor.h"
#include "ListenCapture.h"
#include "MaxHoldMeter.h"
#include "OutputLoudness.h"
#include "Punch.h"
#include "SmoothedControls.h"
#include "ToneEq.h"
#include "TruePeakLimiter.h"
#include "Width.h"

#include <cstdint>

namespace aurvel
{

struct ChainKernels;

class SignalChain
{
public:
    SignalChain();

    // An offline chain renders a live one's output without metering or capture: it publishes no
    // meters and measures no loudness (so SAME LOUD plays it as AURVEL), and a capture request ends at once, empty.
    // A render chain is an offline one that still publishes the limiter's reduction, for a host that reports
    // the largest.
    enum class Use
    {
        live,
        offline,
        render
    };

    // May allocate; never concurrent with process on the same chain.
    void prepare (double sampleRate, int numChannels, Use use = Use::live);
    void reset();

    // In place; no allocation, no locks.
    void process (float* const* channelData, int numChannels, int numSamples, const ChainSettings& settings) noexcept;

    int getLatencySamples() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    // Shared with the editor, read and exchanged directly.
    MeterReadings meters;

    // LISTEN's tap on the input, which the chain writes and the LISTEN timer asks for and takes.
    ListenCapture& getCapture() noexcept { return capture; }
    const ListenCapture& getCapture() const noexcept { return capture; }

private:
    ListenCapture capture;

    // Hands each stage its part of the set's kernels, at the current rate and channels.
    void prepareStages (const ChainKernels& kernels) noexcept;

    // The EQ steps every 32 samples from the block start, so the block is run in chunks of
    // that length, stage by stage: the same arithmetic per sample, in loops the CPU can overlap.
    static constexpr int chunkLength = 32;
    static_assert (chunkLength <= DriveClipMix::maxRun && chunkLength <= Glue::maxRun &&
                   chunkLength <= TruePeakDetector::maxRun && chunkLength <= Punch::maxRun);

    // Each sample's smoothed controls over a chunk.
    struct Controls
    {
        double gainLinear[chunkLength];
        double engage[chunkLength];
        double mix[chunkLength];
        double punch[chunkLength];
        double widths[4][chunkLength];
    };

    // The signal as it goes down the path, one chunk.
    struct Path
    {
        StereoDouble dry[chunkLength];
        StereoDouble signal[chunkLength];
        StereoDouble reference[chunkLength];
        Bands bands[chunkLength];
        double loudest[chunkLength];
        double punchGain[chunkLength];
    };

    // Into the lookahead limiter as (left, right) floats, wet and dry, and out of it delayed.
    struct Limited
    {
        float wet[chunkLength][2];
        float dry[chunkLength][2];
        float delayedWet[chunkLength][2];
        float peaks[chunkLength];
        double gain[chunkLength];
        float processed[chunkLength][2];
        float delayedDry[chunkLength][2];
    };

    template <int numProcessed>
    void processChunk (float* const* channelData, int offset, int length, const BlockAmounts& amounts) noexcept;

    void smoothControls (const BlockAmounts& amounts, int length) noexcept;
    double gainToLinear (double gainDb) noexcept;
    void applyPunch (int length) noexcept;
    void engageIntoLimiter (int length) noexcept;
    void limit (int numProcessed, int length, const BlockAmounts& amounts) noexcept;

    // The taps after the path.
    void measureLoudness (bool stereo, int length) noexcept;
    void hearOutput (int numProcessed, int length, const BlockAmounts& amounts) noexcept;
    void publishMeters (bool stereo, int length) noexcept;

    ChainTuning tuning;
    double sampleRate = 44100.0;
    std::int32_t numChannels = 2;
    std::int32_t lookahead = 66;
    std::int32_t latency = 82;
    std::int32_t delaySize = 128;
    std::int64_t sampleCounter = 0;
    bool metering = true;
    bool reductionMetering = true;
    double smoothingCoeff = 0.0;

    // The stages, in signal order.
    ToneEq toneEq;
    Punch punch;
    BandSplit bandSplit;
    Glue glue;
    Width width;
    DriveClipMix driveClipMix;
    DelayLines delayLines;
    TruePeakLimiter limiter;
    OutputLoudness loudness;
    HearMonitor hear;

    bool snapPending = true;
    SmoothedControls smoothed;
    double lastGainDb = 0.0;
    double lastGainLinear = 1.0;
    LimiterReductionMeter reductionMeter;
    Controls controls;
    bool settledFillValid = false;
    double settledFill[8]{};
    Path path;
    Limited limited;
    double matchDb[chunkLength];
    float heard[chunkLength][2];
};

} // namespace aurvel
