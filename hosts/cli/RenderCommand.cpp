// aurvel-cli render IN OUT: a file through the processor, aligned with the input, and a report.

#include "AudioDescription.h"
#include "AudioFileIO.h"
#include "AudioOutput.h"
#include "Batch.h"
#include "CliError.h"
#include "Commands.h"
#include "Dither.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "MeterTrace.h"
#include "OfflineHost.h"
#include "OutputSet.h"
#include "PipedFiles.h"
#include "Platform.h"
#include "PlotFile.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "RenderPlot.h"
#include "Report.h"
#include "SavedState.h"
#include "StreamedRender.h"
#include "TruePeakMeter.h"

#include <NumberFormat.h>

#include <optional>

namespace aurvel::cli
{
namespace
{
const char* const usage =
    "aurvel-cli render IN|- OUT|- [--state FILE] [--preset NAME | --program N | --user-preset NAME] "
    "[--set ID=VALUE]... [--block N] [--bits 16|24|32f] [--dither none|tpdf|shaped] [--hear aurvel|before|same-loud] "
    "[--save-state FILE] [--plot FILE.png [--plot-theme NAME]] [--json]";

const char* const batchUsage =
    "aurvel-cli render IN... --out-dir DIR [--jobs N] [SETTINGS] [--block N] "
    "[--bits 16|24|32f] [--dither none|tpdf|shaped] [--hear aurvel|before|same-loud] [--json]";

// 1048576 samples, the upper bound that --block accepts.
constexpr int largestBlockSize = 1 << 20;

// Filled once by runRender and then read by the text report, the JSON result and the plot, so all
// three show the same numbers. Levels start at silenceDb, so a figure that was not measured reads
// as silence and not as full scale.
struct RenderFigures
{
    double seconds = 0.0;
    double renderSeconds = 0.0;
    double inputLufs = silenceDb;
    double outputLufs = silenceDb;
    double outputSamplePeakDb = silenceDb;
    double outputTruePeakDb = silenceDb;
    float maxLimiterReductionDb = 0.0f;
    int latencySamples = 0;
    juce::int64 clippedSamples = 0;        // by a 16- or 24-bit writer
    juce::int64 nonFiniteInputSamples = 0; // NaN or infinite, read as silence
    int channels = 0;
    double sampleRate = 0.0;
    juce::String formatName;
    DitherChoice dither;
    juce::String inputName, outputName; // paths, or "standard input" and "standard output" for "-"
};

// Reads the processor's present values, so presets, --set values and any rounding on the way are
// already in them.
juce::String settingsLine (AurvelProcessor& processor)
{
    juce::StringArray parts;
    for (int i = 0; i < numParameters; ++i)
        parts.add (juce::String (parameterIds[(size_t) i]) + " " + describeCurrentValue (processor, i));
    return parts.joinIntoString (", ");
}

// The same parameters as settingsLine, but as raw numbers under their ids, where the line gives
// the described text.
juce::var settingsObject (AurvelProcessor& processor)
{
    JsonObject settings;
    const auto values = currentRawValues (processor);
    for (int i = 0; i < numParameters; ++i)
        settings.set (parameterIds[(size_t) i], jsonNumber (values[(size_t) i], 4));
    return settings.toVar();
}

// Lists only the entries that carry a note, so a value taken as asked for is left out. The notes
// on stored values that applyProcessorSetup puts first come through here as well. With nothing
// adjusted the array is empty, not null.
juce::var adjustmentsArray (const std::vector<AppliedAssignment>& applied)
{
    juce::Array<juce::var> list;
    for (const auto& a : applied)
        if (a.adjustment.isNotEmpty())
            list.add (JsonObject()
                          .set ("id", parameterIds[(size_t) a.requested.index])
                          .set ("requested", jsonNumber (a.requested.value, 6))
                          .set ("applied", jsonNumber (a.applied, 4))
                          .set ("note", a.adjustment)
                          .toVar());
    return list;
}

// Called after the files are in place. Preset and settings are read from the processor at that
// moment, while the measured figures come from f.
void printReport (AurvelProcessor& processor, const juce::File& in, const juce::File& out, SampleFormat format,
                  const OfflineHost& host, int hearMode, const std::vector<AppliedAssignment>& applied,
                  const RenderFigures& f, const std::optional<juce::File>& savedState,
                  const std::optional<juce::File>& plotFile)
{
    Report report ("Aurvel render");
    report.add ("input",
                f.inputName + "  (" + describeAudio (f.channels, f.sampleRate, f.seconds) + ", " + f.formatName + ")");
    // The container is told from the name alone: .flac is FLAC and everything else counts as WAV.
    // Standard output goes by a name ending in .wav and so is reported as WAV.
    report.add ("output", f.outputName + "  (" + describeSampleFormat (format) + " " +
                              (out.hasFileExtension ("flac") ? "FLAC" : "WAV") + ")");
    report.add ("dither", describeDitherChoice (f.dither));
    report.add ("preset",
                processor.getCurrentPresetName() + (processor.isModifiedSincePreset() ? " (with changes)" : ""));
    report.add ("settings", settingsLine (processor));
    report.add ("hear", hearModeName (hearMode));
    report.add ("block", juce::String (host.getBlockSize()) + " samples");
    // Samples over rate give seconds, so 480 samples at 48000 Hz are shown as 10.00 ms.
    report.add ("latency", juce::String (f.latencySamples) + " samples (" +
                               fixedDecimals (1000.0 * f.latencySamples / f.sampleRate, 2) +
                               " ms), removed; tail flushed");
    report.add ("audio", fixedDecimals (f.seconds, 2) + " s");
    // The lower bound keeps a render too short for the clock from dividing by zero. A song of 180
    // s rendered in 4 s shows as 45.0x.
    report.add ("time", fixedDecimals (f.renderSeconds, 2) + " s, " +
                            fixedDecimals (f.seconds / std::max (f.renderSeconds, 1e-9), 1) + "x real time");
    // The change is output minus input: -14 LUFS in and -9 LUFS out make a gain of 5 LU.
    report.add ("loudness", "in " + fixedDecimals (f.inputLufs, 1) + " LUFS, out " + fixedDecimals (f.outputLufs, 1) +
                                " LUFS (" + formatSigned (f.outputLufs - f.inputLufs) + " LU)");
    report.add ("peaks", "out " + fixedDecimals (f.outputSamplePeakDb, 2) + " dBFS sample, " +
                             fixedDecimals (f.outputTruePeakDb, 2) + " dBTP true");
    report.add ("limiter", "up to " + fixedDecimals (f.maxLimiterReductionDb, 1) + " dB of gain reduction");
    if (f.clippedSamples > 0)
        report.add ("clipped", juce::String (f.clippedSamples) + " samples above full scale, clipped by the " +
                                   describeSampleFormat (format) + " file; the figures are of the clipped file");
    if (savedState)
        report.add ("state", shownPath (*savedState));
    if (plotFile)
        report.add ("plot", shownPath (*plotFile) + "  (" + juce::String (RenderPlotLayout::width) + " x " +
                                juce::String (RenderPlotLayout::height) + " PNG)");
    // One row for each note, in the order of applied: first the state or preset file's values,
    // then the --set values.
    for (const auto& a : applied)
        if (a.adjustment.isNotEmpty())
            report.add ("note", a.adjustment);
    report.print();
}

// Every key is written in each result. A dither note, saved state or plot that does not apply is
// null, so a script can read the keys without testing for them first. The real-time factor has the
// same lower bound on the time as the text report.
void printJsonResult (AurvelProcessor& processor, const juce::File& in, const juce::File& out, SampleFormat format,
                      const OfflineHost& host, int hearMode, const std::vector<AppliedAssignment>& applied,
                      const RenderFigures& f, const std::optional<juce::File>& savedState,
                      const std::optional<juce::File>& plotFile)
{
    printJson (JsonObject()
                   .set ("command", "render")
                   .set ("input", f.inputName)
                   .set ("output", f.outputName)
                   .set ("bits", describeSampleFormat (format))
                   .set ("dither", ditherModeName (f.dither.applied))
                   .set ("ditherRequested", ditherModeName (f.dither.requested))
                   .set ("ditherNote", f.dither.note.empty() ? juce::var() : juce::var (juce::String (f.dither.note)))
                   .set ("preset", processor.getCurrentPresetName())
                   .set ("modified", processor.isModifiedSincePreset())
                   .set ("hear", hearModeName (hearMode))
                   .set ("blockSize", host.getBlockSize())
                   .set ("latencySamples", f.latencySamples)
                   .set ("sampleRate", f.sampleRate)
                   .set ("channels", f.channels)
                   .set ("seconds", jsonNumber (f.seconds, 6))
                   .set ("renderSeconds", jsonNumber (f.renderSeconds, 4))
                   .set ("realtimeFactor", jsonNumber (f.seconds / std::max (f.renderSeconds, 1e-9), 2))
                   .set ("settings", settingsObject (processor))
                   .set ("adjustments", adjustmentsArray (applied))
                   .set ("inputLufs", jsonNumber (f.inputLufs))
                   .set ("outputLufs", jsonNumber (f.outputLufs))
                   .set ("outputSamplePeakDb", jsonNumber (f.outputSamplePeakDb))
                   .set ("outputTruePeakDb", jsonNumber (f.outputTruePeakDb))
                   .set ("maxLimiterReductionDb", jsonNumber (f.maxLimiterReductionDb))
                   .set ("clippedSamples", f.clippedSamples)
                   .set ("nonFiniteInputSamples", f.nonFiniteInputSamples)
                   .set ("savedState", savedState ? juce::var (shownPath (*savedState)) : juce::var())
                   .set ("plot", plotFile ? juce::var (shownPath (*plotFile)) : juce::var())
                   .toVar());
}
// Must run after the render, as it copies the measured figures out of f. The preset name and the
// values of PUSH, target and ceiling are read from the processor itself.
RenderPlotFigures plotFiguresFor (AurvelProcessor& processor, const juce::File& in, const juce::File& out,
                                  const RenderFigures& f)
{
    RenderPlotFigures plot;
    // The picture shows the bare file name where the report shows the path. The two labels
    // compared here are the ones runRender sets for "-", so a change of wording there has to be
    // made here too.
    plot.inputName = f.inputName == "standard input" ? f.inputName : printableName (in.getFileName());
    plot.outputName = f.outputName == "standard output" ? f.outputName : printableName (out.getFileName());
    plot.presetName = processor.getCurrentPresetName() + (processor.isModifiedSincePreset() ? " (WITH CHANGES)" : "");
    plot.pushText = describeCurrentValue (processor, pPush);
    plot.sampleRate = f.sampleRate;
    plot.seconds = f.seconds;
    plot.targetLufs = processor.getTargetLufs();
    plot.ceilingDb = currentRawValues (processor)[pCeiling];
    plot.inputLufs = f.inputLufs;
    plot.outputLufs = f.outputLufs;
    plot.outputTruePeakDb = f.outputTruePeakDb;
    plot.maxLimiterReductionDb = f.maxLimiterReductionDb;
    return plot;
}
} // namespace

// Goes from the cheap checks to the costly work: options and file names first, then the input, the
// render, the staged files, the commit and the report. With --out-dir it hands the inputs to
// runBatch instead and renders nothing itself. Errors leave as exceptions, so 0 is returned only
// after everything has succeeded.
int runRender (const Arguments& arguments)
{
    auto options = processorSetupOptions();
    options.push_back ({"block"});
    options.push_back ({"bits"});
    options.push_back ({"dither"});
    options.push_back ({"save-state"});
    options.push_back ({"json", false});
    for (const auto& option : plotOptions())
        options.push_back (option);
    // The batch options are accepted in both modes, because which mode applies is known only once
    // the line has been parsed.
    for (const auto& option : batchOptions())
        options.push_back (option);
    const CommandLine commandLine (arguments, options);

    if (const auto outDir = commandLine.getValue ("out-dir"))
    {
        if (commandLine.getPositionals().empty())
            throw usageError ("missing arguments; usage: " + std::string (batchUsage));
        if (commandLine.has ("plot") || commandLine.has ("save-state"))
            throw usageError ("--plot and --save-state name one file each; they do not go with --out-dir");
        parseProcessorSetup (commandLine); // a typing error costs nothing, not one child per song
        // The parsed values here are dropped; the calls serve only to throw on a bad option before
        // the batch starts.
        parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
        parseDitherOption (commandLine.getValue ("dither"));
        BatchRequest batch;
        batch.command = "render";
        batch.inputs = commandLine.getPositionals();
        batch.outDir = fileFromArgument (*outDir);
        batch.jobs = parseJobs (commandLine);
        batch.forwarded = forwardOptions (arguments, {"out-dir", "jobs"});
        batch.json = commandLine.has ("json");
        return runBatch (batch);
    }
    // Refused and not ignored, since a single render has no use for a number of jobs.
    if (commandLine.has ("jobs"))
        throw usageError ("--jobs goes with --out-dir");
    commandLine.requirePositionals (2, usage);

    const juce::File in = fileFromArgument (commandLine.getPositionals()[0]);
    const bool toStandardOutput = isStandardStream (commandLine.getPositionals()[1]);
    const SampleFormat format = parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
    const auto requestedDither = parseDitherOption (commandLine.getValue ("dither"));
    // Standard output is shown by a name of its own; the file name stands for it where a name is needed.
    const juce::File out = toStandardOutput
                               ? juce::File::getCurrentWorkingDirectory().getChildFile ("standard-output.wav")
                               : checkOutputTarget (fileFromArgument (commandLine.getPositionals()[1]), format);
    // Checked before anything is opened, because the finished output is put in place of whatever
    // stands under its name. Standard output is exempt, having no file to compare.
    if (!toStandardOutput && isSameFile (in, out))
        throw usageError ("OUT is the same file as IN; choose another output file");

    const int blockSize =
        parseInteger (commandLine.getValue ("block").value_or ("512"), "--block", 1, largestBlockSize);
    // Parsed before the input is opened, so a wrong preset or --set value fails without any audio
    // being read.
    const ProcessorSetup setup = parseProcessorSetup (commandLine);
    const bool json = commandLine.has ("json");

    const auto plot = parsePlotRequest (commandLine);
    // OUT is compared only when it is a real file. The name given to standard output is never
    // written, so a plot of that name would not collide with it.
    if (plot && (isSameFile (plot->file, in) || (!toStandardOutput && isSameFile (plot->file, out))))
        throw usageError ("--plot must name a file other than IN and OUT");

    std::optional<juce::File> saveState;
    if (const auto file = commandLine.getValue ("save-state"))
    {
        saveState = checkOutputFile (fileFromArgument (*file), "--save-state");
        // The saved state is the last of the outputs to be named, so it is compared with all the
        // others. The tests for an empty plot and for standard output come first in each condition
        // and guard what follows them.
        if (isSameFile (*saveState, in) || (!toStandardOutput && isSameFile (*saveState, out)) ||
            (plot && isSameFile (*saveState, plot->file)))
            throw usageError ("--save-state must name a file other than IN, OUT and the plot");
    }

    // With OUT "-" the audio has standard output to itself, and the report goes to stderr.
    const int audioDescriptor = toStandardOutput ? takeStandardOutputForAudio() : -1;
    // The plot needs the song's length before it is read, which a WAV coming through a pipe may not tell.
    const InputFile inputFile (commandLine.getPositionals()[0], plot ? InputReading::again : InputReading::once);
    auto input = inputFile.open();
    const int channels = input->getNumChannels();
    const double sampleRate = input->getSampleRate();

    // The plot is laid out for the song's length, which a FLAC written into a pipe tells only by ending.
    juce::int64 plotLength = input->getLengthInSamples();
    // A length at or above lengthUntilTheEnd means the end is not known yet. Without a plot nobody
    // needs the length, so the extra pass is skipped.
    if (plot && plotLength >= lengthUntilTheEnd)
    {
        // Reads the whole input once just to count it. With 100000 frames the reads give 65536,
        // then 34464, then 0, and the position stands at 100000.
        juce::AudioBuffer<float> piece (channels, 1 << 16);
        while (input->read (piece, piece.getNumSamples()) > 0)
            ;
        plotLength = input->getPosition();
        // The first reader is used up, so the render gets a new one from the start. This is why
        // the input file was set up with InputReading::again.
        input = inputFile.open();
    }

    // Declared before the host, which works on it by reference, so that it is destroyed after the
    // host.
    AurvelProcessor processor;
    OfflineHost host (processor, channels, sampleRate, blockSize);
    // Has to come before the test below, which asks the processor for the HEAR mode set here.
    const auto applied = applyProcessorSetup (processor, setup);
    // Only the plot reads the live meters and only SAME LOUD hears the loudness; without them the chain is
    // spared both and plays the same bits, still publishing the limiter's reduction the report gives.
    if (!plot && processor.getHearMode() != SameLoud)
        processor.setChainUse (SignalChain::Use::render);
    // Settings, HEAR and chain use are all in place before the host prepares. The latency is read
    // only afterwards and then serves both the trace and the report.
    host.prepare();

    RenderFigures figures;
    figures.latencySamples = host.getLatencySamples();
    figures.channels = channels;
    figures.sampleRate = sampleRate;
    figures.formatName = input->getFormatName();
    // Keeps what was asked for beside what is applied, as the choice also depends on the sample
    // format and the rate. The report shows both, and the output gets the applied one.
    figures.dither = chooseDither (requestedDither, format, sampleRate);
    figures.inputName =
        isStandardStream (commandLine.getPositionals()[0]) ? juce::String ("standard input") : shownPath (in);
    figures.outputName = toStandardOutput ? juce::String ("standard output") : shownPath (out);

    // Made in either case but with length 0 when there is no plot; it is then neither fed by the
    // host nor passed to the render.
    MeterTrace trace (sampleRate, figures.latencySamples, plot ? plotLength : 0);
    // The observer holds references to trace and processor, so the host must not run a block once
    // either is gone. All rendering ends within this function, which keeps to that.
    if (plot)
        host.setMeterObserver ([&trace, &processor] (juce::int64 streamEnd, float limiterReductionDb)
                               { trace.afterBlock (streamEnd, limiterReductionDb, processor.getChain().meters); });

    // Every file is staged first and all are put in place at the end, so a failure of any leaves all as they were.
    OutputSet outputs;
    // Audio for standard output goes straight to the descriptor and has no part in outputs, so the
    // commit below covers only the real files.
    auto output = toStandardOutput ? std::make_unique<AudioOutput> (audioDescriptor, sampleRate, channels, format)
                                   : std::make_unique<AudioOutput> (outputs, out, sampleRate, channels, format);
    // Set before the first sample is written, so the whole file gets the same dither.
    output->setDither (figures.dither.applied, sampleRate);
    // Runs the whole song through the host and measures it on the way; the figures below can be
    // filled only once it has returned.
    const auto streamed = renderIntoFile (host, inputFile.getShownName(), *input, *output, plot ? &trace : nullptr);
    figures.seconds = streamed.seconds;
    figures.renderSeconds = streamed.renderSeconds;
    figures.maxLimiterReductionDb = host.getMaxLimiterReductionDb();
    figures.inputLufs = streamed.inputLufs;
    figures.outputLufs = streamed.output.integratedLufs;
    figures.outputSamplePeakDb = streamed.output.samplePeakDb;
    figures.outputTruePeakDb = streamed.output.truePeakDb;
    figures.clippedSamples = streamed.clippedSamples;
    // Taken from the reader that was rendered. Where the length was counted first, another reader
    // did that, so no sample is counted twice.
    figures.nonFiniteInputSamples = input->getNonFiniteSamples();

    // The audio is completed before the commit, so that what is put in place is a whole file.
    output->finish();
    // Drawn only now because the picture carries the loudness, peak and limiter figures filled in
    // above.
    if (plot)
        stagePlot (outputs, plot->file,
                   drawRenderPlot (trace, plotFiguresFor (processor, in, out, figures), *plot->theme));
    if (saveState)
        stageSavedState (outputs, processor, *saveState);
    // Nothing is reported before this succeeds. If it throws, the report is skipped, so no output
    // is announced that was not put in place.
    outputs.commit();

    const auto plotFile = plot ? std::optional<juce::File> (plot->file) : std::nullopt;
    if (json)
        printJsonResult (processor, in, out, format, host, setup.hearMode, applied, figures, saveState, plotFile);
    else
        printReport (processor, in, out, format, host, setup.hearMode, applied, figures, saveState, plotFile);
    return 0;
}

} // namespace aurvel::cli
