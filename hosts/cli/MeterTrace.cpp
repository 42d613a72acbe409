#include "MeterTrace.h"

#include "Report.h"

#include <TruePeakLimiter.h>

#include <algorithm>
#include <cmath>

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

void MeterTrace::measureTruePeaks (const juce::AudioBuffer<float>& rendered)
{
    const int length = rendered.getNumSamples();
    std::vector<float> peaks (steps.size(), 0.0f);

    for (int c = 0; c < rendered.getNumChannels(); ++c)
    {
        TruePeakDetector detector;
        detector.design();
        const float* samples = rendered.getReadPointer (c);

        // The detector's level belongs to the sample it looked back to; silence after the end brings the
        // last samples through, and a zero threshold makes it interpolate every sample.
        constexpr float alwaysInterpolate = 0.0f;
        for (int i = 0; i < length + TruePeakDetector::lookback; ++i)
        {
            const float level = detector.process (i < length ? samples[i] : 0.0f, true, alwaysInterpolate);
            const int source = std::max (0, i - TruePeakDetector::lookback);
            const size_t step = (size_t) (source / stepSamples);
            if (step < peaks.size())
                peaks[step] = std::max (peaks[step], level);
        }

        // The samples themselves count as well, as the report's true peak counts them.
        for (int i = 0; i < std::min (length, (int) peaks.size() * stepSamples); ++i)
            peaks[(size_t) (i / stepSamples)] = std::max (peaks[(size_t) (i / stepSamples)], std::fabs (samples[i]));
    }

    for (size_t k = 0; k < steps.size(); ++k)
        steps[k].truePeakDb = (float) amplitudeToDb (peaks[k]);
}

} // namespace aurvel::cli
