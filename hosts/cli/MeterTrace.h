#pragma once

// The meters of a render read every 100 ms of audio, as the editor's meter would have shown them, on
// the output file's time axis: the readings taken between blocks, the true peak measured on the file.

#include "TruePeakMeter.h"

#include <ChainTypes.h>
#include <TruePeakLimiter.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace aurvel::cli
{

struct MeterStep
{
    float inputLufs = unmeasuredLufs;
    float outputLufs = unmeasuredLufs;
    float limiterReductionDb = 0.0f; // the largest in the step
    std::array<float, 3> glueReductionDb{};
    float truePeakDb = -120.0f; // of the rendered output over the step
};

class MeterTrace
{
public:
    // The render's output frame f left the processor as stream frame f + latencySamples.
    MeterTrace (double sampleRate, int latencySamples, juce::int64 outputLength);

    // After each block: the stream position just past it, the limiter's max-hold as the host took it,
    // and the readings it left.
    void afterBlock (juce::int64 streamEnd, float limiterReductionDb, const MeterReadings& meters);

    // Each piece of the aligned output in order, then finishOutput once: the true peak of every step. The
    // last samples are read through continuation (TruePeakDetector::lookback frames a channel, what the chain
    // put out after them) when given, and as followed by silence when not.
    void addOutput (const float* const* channels, int numChannels, int numFrames);
    void finishOutput (const float* const* continuation = nullptr);

    // The same over a whole rendered buffer.
    void measureTruePeaks (const juce::AudioBuffer<float>& rendered);

    // Step k (from 0) ends at output frame (k + 1) * getStepSamples(); a partial last step is left out.
    const std::vector<MeterStep>& getSteps() const noexcept { return steps; }
    int getStepSamples() const noexcept { return stepSamples; }
    double getStepSeconds() const noexcept { return stepSamples / sampleRate; }

private:
    double sampleRate;
    int latencySamples;
    int stepSamples;
    int stepsWanted;
    float limiterSinceLastStep = 0.0f;
    std::vector<MeterStep> steps;
    std::vector<TruePeakDetector> detectors;
    MaximumThreshold threshold;
    std::vector<double> peaks; // of every wanted step
    juce::int64 outputFrames = 0;
};

} // namespace aurvel::cli
