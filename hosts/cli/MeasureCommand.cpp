// aurvel-cli measure IN: the loudness and peak figures of a file.

#include "AudioDescription.h"
#include "AudioFileIO.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "PipedFiles.h"
#include "Report.h"

#include <NumberFormat.h>

namespace aurvel::cli
{

// Reads the input once from start to end, feeding a single LevelMeter, and prints the finished
// figures either as JSON or as a text report. The meter carries its state from piece to piece, so
// finish comes only after the last one.
int runMeasure (const Arguments& arguments)
{
    const CommandLine commandLine (arguments, {{"json", false}});
    commandLine.requirePositionals (1, "aurvel-cli measure IN [--json]");

    const juce::File in = fileFromArgument (commandLine.getPositionals()[0]);
    const InputFile inputFile (commandLine.getPositionals()[0], InputReading::once);
    const auto input = inputFile.open();
    const juce::String inputName =
        isStandardStream (commandLine.getPositionals()[0]) ? juce::String ("standard input") : shownPath (in);
    const int channels = input->getNumChannels();
    const double rate = input->getSampleRate();

    // Piece by piece, so the memory stays the same for a song of any length.
    constexpr int framesPerPiece = 1 << 16;
    juce::AudioBuffer<float> piece (channels, framesPerPiece);
    LevelMeter meter (rate, channels);
    // Only the frames actually read go to the meter, because a short read leaves older samples in
    // the rest of the buffer. If reads fill the piece, 150000 frames arrive as 65536, 65536 and
    // 18928.
    for (int got; (got = input->read (piece, framesPerPiece)) > 0;)
        meter.process (piece.getArrayOfReadPointers(), got);
    warnAboutInput (inputFile.getShownName(), *input);
    const LevelFigures figures = meter.finish();
    // The length comes from the position reached by reading, so it matches what was measured:
    // 14400000 frames at 48000 Hz make 300 s.
    const double seconds = (double) input->getPosition() / rate;

    // Returns before the report is built, so the two forms are never printed together. The count
    // of non-finite samples is a field of this form only; the report's lines leave it out.
    if (commandLine.has ("json"))
    {
        printJson (JsonObject()
                       .set ("command", "measure")
                       .set ("input", inputName)
                       .set ("sampleRate", rate)
                       .set ("channels", channels)
                       .set ("seconds", jsonNumber (seconds, 6))
                       .set ("integratedLufs", jsonNumber (figures.integratedLufs))
                       .set ("maxShortTermLufs", jsonNumber (figures.maxShortTermLufs))
                       .set ("samplePeakDb", jsonNumber (figures.samplePeakDb))
                       .set ("truePeakDb", jsonNumber (figures.truePeakDb))
                       .set ("nonFiniteInputSamples", input->getNonFiniteSamples())
                       .toVar());
        return 0;
    }

    Report report ("Aurvel measure");
    // The format name appears only here, beside the channels, rate and length; loudness lines
    // below use one decimal and peaks two.
    report.add ("file",
                inputName + "  (" + describeAudio (channels, rate, seconds) + ", " + input->getFormatName() + ")");
    report.add ("integrated", fixedDecimals (figures.integratedLufs, 1) + " LUFS");
    report.add ("short-term", fixedDecimals (figures.maxShortTermLufs, 1) + " LUFS at the loudest 3 s");
    report.add ("sample peak", fixedDecimals (figures.samplePeakDb, 2) + " dBFS");
    report.add ("true peak", fixedDecimals (figures.truePeakDb, 2) + " dBTP");
    report.print();
    return 0;
}

} // namespace aurvel::cli
