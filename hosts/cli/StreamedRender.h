#pragma once

// A song streamed from its file through the processor into OUT, a block at a time, measured on the way:
// the input as read and the output as the file holds it (a 16- or 24-bit file clips at full scale).

#include "AudioOutput.h"
#include "LevelMeasurement.h"
#include "MeterTrace.h"
#include "OfflineHost.h"

namespace aurvel::cli
{

struct StreamedRenderFigures
{
    double seconds = 0.0;
    double renderSeconds = 0.0;
    double inputLufs = -120.0;
    LevelFigures output;
    juce::int64 clippedSamples = 0;
};

// Renders into output without committing it; trace, when given, is fed the output for its true peaks.
// Prints the warning lines about the input (an early end, samples that are not finite), naming it inputName.
StreamedRenderFigures renderIntoFile (OfflineHost& host, const juce::String& inputName, AudioInput& input,
                                      AudioOutput& output, MeterTrace* trace);

} // namespace aurvel::cli
