// aurvel-cli demo-mix OUT: writes the synthesized demo song, the project's stand-in for a raw mix.

#include "AudioDescription.h"
#include "AudioFileIO.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DemoMix.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "Report.h"

#include <NumberFormat.h>

namespace aurvel::cli
{

// Reads and checks the options first, then synthesizes, writes and measures the mix, and prints
// either JSON or a table. Defaults are given as text and go through the same parsers as typed
// values, so they meet the same range checks. A bad value throws a CliError before the mix is
// synthesized.
int runDemoMix (const Arguments& arguments)
{
    const CommandLine commandLine (arguments, {{"rate"}, {"seconds"}, {"bits"}, {"json", false}});
    const char* const usage = "aurvel-cli demo-mix OUT [--rate 48000] [--seconds 20] [--bits 16|24|32f] [--json]";
    commandLine.requirePositionals (1, usage);

    const juce::File typed = fileFromArgument (commandLine.getPositionals()[0]);
    const int rate = parseInteger (commandLine.getValue ("rate").value_or ("48000"), "--rate", (int) lowestSampleRate,
                                   (int) highestSampleRate);
    const int seconds = parseInteger (commandLine.getValue ("seconds").value_or ("20"), "--seconds", 1, 600);
    const SampleFormat format = parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
    // Done before the synthesis, so an unusable target is reported without first rendering up to
    // 600 seconds of audio. The format goes in as well, so --bits has to be parsed earlier.
    const juce::File out = checkOutputTarget (typed, format);

    const auto mix = synthesizeDemoMix (rate, seconds);
    writeAudioFile (out, mix, rate, format);
    // Measured on the buffer in memory, not read back from the file, so the figures do not depend
    // on what the file's sample format does to the samples.
    const LevelFigures figures = measureLevels (mix, rate);

    // Returns before the table is built, so that stdout holds the JSON alone and a script can
    // parse it.
    if (commandLine.has ("json"))
    {
        printJson (JsonObject()
                       .set ("command", "demo-mix")
                       .set ("output", shownPath (out))
                       .set ("sampleRate", rate)
                       .set ("channels", mix.getNumChannels())
                       .set ("seconds", jsonNumber (durationSeconds (mix, rate), 6))
                       .set ("integratedLufs", jsonNumber (figures.integratedLufs))
                       .set ("truePeakDb", jsonNumber (figures.truePeakDb))
                       .toVar());
        return 0;
    }

    Report report ("Aurvel demo mix");
    report.add ("output",
                shownPath (out) + "  (" + describeAudio (mix, rate) + ", " + describeSampleFormat (format) + ")");
    report.add ("loudness", fixedDecimals (figures.integratedLufs, 1) + " LUFS integrated");
    report.add ("true peak", fixedDecimals (figures.truePeakDb, 2) + " dBTP");
    report.print();
    return 0;
}

} // namespace aurvel::cli
