/*
 * Measures loudness and peaks in a single pass by giving each piece of audio to two meters. The
 * peak meter has to be finished before the figures are read, which both forms of finish take care
 * of, while the loudness meter is read as it stands. The peaks are kept as amplitudes and become
 * decibels when the figures are made.
 */
#include "LevelMeasurement.h"

#include "Report.h"
#include "ShortTermLoudness.h"

namespace aurvel::cli
{

LevelMeter::LevelMeter (double sampleRate, int numChannels) : loudness (sampleRate, numChannels), peaks (numChannels) {}

void LevelMeter::process (const float* const* channels, int numSamples)
{
    loudness.process (channels, numSamples);
    peaks.process (channels, numSamples);
}

LevelFigures LevelMeter::finish()
{
    peaks.finish();
    return figures();
}

LevelFigures LevelMeter::finish (const float* const* continuation)
{
    peaks.finish (continuation);
    return figures();
}

// The short-term maximum is worked out from the step energies the loudness meter has kept, so the
// samples need not be read a second time.
LevelFigures LevelMeter::figures() const
{
    LevelFigures figures;
    figures.integratedLufs = integratedLufsOf (loudness);
    figures.maxShortTermLufs = maxShortTermLoudness (loudness.getStepEnergies(), loudness.getStepSamples());
    figures.samplePeakDb = amplitudeToDb (peaks.getSamplePeak());
    figures.truePeakDb = amplitudeToDb (peaks.getTruePeak());
    return figures;
}

LevelFigures measureLevels (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    LevelMeter meter (sampleRate, samples.getNumChannels());
    meter.process (samples.getArrayOfReadPointers(), samples.getNumSamples());
    return meter.finish();
}

// Anything below silenceDb, minus infinity included, is raised to it, so callers can subtract and
// print the result as an ordinary number.
double integratedLufsOf (const LoudnessMeter& loudness)
{
    return std::max (silenceDb, loudness.getIntegratedLoudness());
}

// Uses the loudness meter directly and so saves the work of the peak meter.
double measureIntegratedLoudness (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    LoudnessMeter loudness (sampleRate, samples.getNumChannels());
    loudness.process (samples.getArrayOfReadPointers(), samples.getNumSamples());
    return integratedLufsOf (loudness);
}

} // namespace aurvel::cli
