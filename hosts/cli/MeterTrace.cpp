#include "MeterTrace.h"

#include "Report.h"
#include "TruePeakMeter.h"

#include <TruePeakLimiter.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace aurvel::cli
{

MeterTrace::MeterTrace (double rate, int latency, juce::int64 outputLength) :
    sampleRate (rate), latencySamples (std::max (0, latency)), stepSamples (std::max (1, (int) (0.1 * rate))),
    stepsWanted ((int) (std::max<juce::int64> (0, outputLength) / stepSamples))
{
    steps.reserve ((size_t) stepsWanted);
}

void MeterTrace::afterBlock (juce::int64 streamEnd, float limiterReductionDb, const MeterReadings& meters)
{
    limiterSinceLastStep = std::max (limiterSinceLastStep, limiterReductionDb);

    // A block longer than a step closes several at once; they share the readings it left.
    while ((int) steps.size() < stepsWanted &&
           streamEnd >= latencySamples + (juce::int64) (steps.size() + 1) * stepSamples)
    {
        MeterStep step;
        step.inputLufs = meters.inputLufs.load();
        step.outputLufs = meters.outputLufs.load();
        step.limiterReductionDb = limiterSinceLastStep;
        for (size_t band = 0; band < step.glueReductionDb.size(); ++band)
            step.glueReductionDb[band] = meters.glueReductionDb[band].load();
        steps.push_back (step);

        // The block's reduction may have happened on either side of the step's end, so it counts in both.
        const juce::int64 closedAt = latencySamples + (juce::int64) steps.size() * stepSamples;
        limiterSinceLastStep = streamEnd > closedAt ? limiterReductionDb : 0.0f;
    }
}

void MeterTrace::addOutput (const float* const* channels, int numChannels, int numFrames)
{
    if (detectors.empty())
    {
        detectors.resize ((size_t) numChannels);
        for (auto& detector : detectors)
            detector.design();
        peaks.assign ((size_t) stepsWanted, 0.0);
    }

    // The detector's level belongs to the sample it looked back to, and only a level above that step's peak so far
    // can change it, so the detector interpolates no other; the samples themselves count as well, as the
    // report's true peak counts them.
    constexpr float levelUnused = std::numeric_limits<float>::infinity();
    const juce::int64 covered = (juce::int64) peaks.size() * stepSamples;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
        {
            const juce::int64 frame = outputFrames + i;
            const float sample = channels == nullptr ? 0.0f : channels[c][i];
            const juce::int64 source = std::max<juce::int64> (0, frame - TruePeakDetector::lookback);
            double* sourcePeak = source < covered ? &peaks[(size_t) (source / stepSamples)] : nullptr;
            const double level =
                (double) detectors[(size_t) c].process (
                    sample * detectorInputScale, true,
                    sourcePeak != nullptr ? threshold.below (detectorLevelBelow (*sourcePeak)) : levelUnused) *
                detectorLevelScale;
            if (sourcePeak != nullptr)
                *sourcePeak = std::max (*sourcePeak, level);
            if (channels != nullptr && frame < covered)
                peaks[(size_t) (frame / stepSamples)] =
                    std::max (peaks[(size_t) (frame / stepSamples)], (double) std::fabs (sample));
        }
    outputFrames += numFrames;
}

void MeterTrace::finishOutput (const float* const* continuation)
{
    // What follows the end brings the last samples through the detector's look-back; its own samples lie past
    // every step, so only the levels of the last samples count.
    if (!detectors.empty())
        addOutput (continuation, (int) detectors.size(), TruePeakDetector::lookback);
    for (size_t k = 0; k < steps.size() && k < peaks.size(); ++k)
        steps[k].truePeakDb = (float) amplitudeToDb (peaks[k]);
}

void MeterTrace::measureTruePeaks (const juce::AudioBuffer<float>& rendered)
{
    addOutput (rendered.getArrayOfReadPointers(), rendered.getNumChannels(), rendered.getNumSamples());
    finishOutput();
}

} // namespace aurvel::cli
