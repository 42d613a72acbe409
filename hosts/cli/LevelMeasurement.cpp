#include "LevelMeasurement.h"

#include "Report.h"
#include "ShortTermLoudness.h"
#include "TruePeakMeter.h"

#include <LoudnessMeasurement.h>

namespace aurvel::cli
{

double measureIntegratedLoudness (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    return std::max (silenceDb, measureLoudness (samples.getArrayOfReadPointers(), samples.getNumChannels(),
                                                 samples.getNumSamples(), sampleRate));
}

LevelFigures measureLevels (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const auto* const* channels = samples.getArrayOfReadPointers();
    const int numChannels = samples.getNumChannels();
    const int numSamples = samples.getNumSamples();

    LevelFigures figures;
    figures.integratedLufs = measureIntegratedLoudness (samples, sampleRate);
    figures.maxShortTermLufs = measureMaxShortTermLoudness (channels, numChannels, numSamples, sampleRate);
    figures.samplePeakDb = amplitudeToDb (measureSamplePeak (channels, numChannels, numSamples));
    figures.truePeakDb = amplitudeToDb (measureTruePeak (channels, numChannels, numSamples));
    return figures;
}

} // namespace aurvel::cli
