// aurvel-cli listen IN: LISTEN on six seconds of a song and the ten picks it builds; optionally
// one pick rendered over the whole song.

#include "AudioDescription.h"
#include "AudioFileIO.h"
#include "Batch.h"
#include "CliError.h"
#include "Commands.h"
#include "Dither.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "ListenPlot.h"
#include "ListenSession.h"
#include "ParameterHelp.h"
#include "PipedFiles.h"
#include "PlotFile.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "Report.h"
#include "ShortTermLoudness.h"
#include "StreamedRender.h"
#include "TruePeakMeter.h"

#include <NumberFormat.h>
#include <PickFitting.h>
#include <PickJob.h>
#include <PickRender.h>
#include <StatusLine.h>

#include <cmath>
#include <iostream>
#include <thread>

namespace aurvel::cli
{
namespace
{
std::string usage()
{
    return "aurvel-cli listen IN [--at SECONDS|auto] [--target " + listLoudnessTargets ("|", "|").toStdString() +
           "] [--lock " + listTabIds (",", ",").toStdString() +
           "] [--state FILE] [--preset NAME | --program N | --user-preset NAME] [--set ID=VALUE]... "
           "[--pick N --out FILE [--bits 16|24|32f] [--dither none|tpdf|shaped]] [--plot FILE.png [--plot-theme NAME]] "
           "[--json]";
}

struct ListenRequest
{
    std::optional<double> atSeconds; // empty: the loudest six seconds
    std::optional<int> targetIndex;
    std::optional<int> locks; // empty: as the state or the defaults left them
    std::optional<int> pick;  // 1-based
    std::optional<juce::File> out;
    SampleFormat format = SampleFormat::int24;
    std::optional<DitherMode> dither;
};

int parseTarget (const std::string& text)
{
    const int index = findLoudnessTarget (parseNumber (text, "--target"));
    if (index < 0)
        throw usageError ("--target must be " + listLoudnessTargets (", ", " or ").toStdString() + ", not " + text);
    return index;
}

int parseLocks (const std::string& text)
{
    int locks = 0;
    for (const auto& name : juce::StringArray::fromTokens (juce::String (text), ",", ""))
    {
        const auto tab = std::find_if (tabDefinitions.begin(), tabDefinitions.end(),
                                       [&] (const TabDefinition& t) { return name.trim().equalsIgnoreCase (t.id); });
        if (tab == tabDefinitions.end())
            throw usageError ("--lock takes " + listTabIds (", ", " and ").toStdString() + ", not \"" +
                              name.toStdString() + "\"");
        locks |= 1 << tab->tab;
    }
    return locks;
}

juce::String lockNames (int locks)
{
    juce::StringArray names;
    for (const auto& definition : tabDefinitions)
        if ((locks & (1 << definition.tab)) != 0)
            names.add (definition.name);
    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

juce::var valuesObject (const Pick& pick)
{
    JsonObject values;
    for (int i = 0; i < numParameters; ++i)
        values.set (parameterIds[(size_t) i], jsonNumber (pick.values[(size_t) i], 4));
    return values.toVar();
}

juce::int64 roundedPush (const Pick& pick)
{
    // As the status line prints it: halves to the even neighbour.
    return (juce::int64) std::nearbyint (pick.values[pPush]);
}

LoudnessMeter streamLoudness (AudioInput& input)
{
    constexpr int framesPerPiece = 1 << 16;
    juce::AudioBuffer<float> piece (input.getNumChannels(), framesPerPiece);
    LoudnessMeter meter (input.getSampleRate(), input.getNumChannels());
    for (int got; (got = input.read (piece, framesPerPiece)) > 0;)
        meter.process (piece.getArrayOfReadPointers(), got);
    return meter;
}

// The frames from start on, fewer when the song ends first.
juce::AudioBuffer<float> readStretch (AudioInput& input, juce::int64 start, int frames)
{
    juce::AudioBuffer<float> stretch (input.getNumChannels(), frames);
    for (juce::int64 skipped = 0; skipped < start;)
    {
        const int got = input.read (stretch, (int) std::min<juce::int64> (frames, start - skipped));
        if (got <= 0)
            return {};
        skipped += got;
    }
    const int got = input.read (stretch, frames);
    stretch.setSize (input.getNumChannels(), got, true);
    return stretch;
}

// Where each pick really lands the heard six seconds, measured as the fitting measures: at its own PUSH. A pick
// whose PUSH ran out lands below the loudness it aimed at.
std::vector<double> measureLandings (const std::vector<Pick>& picks, const juce::AudioBuffer<float>& heard, double rate)
{
    const PickJob job = makeHeardJob (heard, 0, rate);
    RenderScratch scratch;
    std::vector<double> landings;
    for (const auto& pick : picks)
        landings.push_back (renderLoudness (job, makePickChainSettings (pick), scratch));
    return landings;
}

struct PickRender
{
    juce::File file;
    double outputLufs = silenceDb;
    double outputTruePeakDb = silenceDb;
    DitherChoice dither;
};
} // namespace

int runListen (const Arguments& arguments)
{
    auto options = processorSetupOptions();
    for (const char* name : {"at", "target", "lock", "pick", "out", "bits", "dither", "block"})
        options.push_back ({name});
    options.push_back ({"json", false});
    for (const auto& option : plotOptions())
        options.push_back (option);
    for (const auto& option : batchOptions())
        options.push_back (option);
    const CommandLine commandLine (arguments, options);

    // Each song gets its own LISTEN and is rendered with its pick into the folder.
    if (const auto outDir = commandLine.getValue ("out-dir"))
    {
        if (commandLine.getPositionals().empty())
            throw usageError ("missing arguments; usage: aurvel-cli listen IN... --out-dir DIR [--pick N] [--jobs N] "
                              "[--at SECONDS|auto] [--target " +
                              listLoudnessTargets ("|", "|").toStdString() + "] [SETTINGS] [--json]");
        if (commandLine.has ("out") || commandLine.has ("plot"))
            throw usageError ("--out and --plot name one file each; they do not go with --out-dir");
        parseProcessorSetup (commandLine);
        parseDitherOption (commandLine.getValue ("dither"));
        BatchRequest batch;
        batch.command = "listen";
        batch.inputs = commandLine.getPositionals();
        batch.outDir = fileFromArgument (*outDir);
        batch.jobs = parseJobs (commandLine);
        batch.forwarded = forwardOptions (arguments, {"out-dir", "jobs", "pick"});
        batch.forwarded.push_back ("--pick");
        batch.forwarded.push_back (
            std::to_string (parseInteger (commandLine.getValue ("pick").value_or ("1"), "--pick", 1, 10)));
        batch.outputOption = "--out";
        batch.json = commandLine.has ("json");
        return runBatch (batch);
    }
    if (commandLine.has ("jobs"))
        throw usageError ("--jobs goes with --out-dir");
    commandLine.requirePositionals (1, usage());

    const juce::File in = fileFromArgument (commandLine.getPositionals()[0]);
    const ProcessorSetup setup = parseProcessorSetup (commandLine);
    const bool json = commandLine.has ("json");
    const int blockSize = parseInteger (commandLine.getValue ("block").value_or ("512"), "--block", 1, 1 << 20);

    ListenRequest request;
    if (const auto at = commandLine.getValue ("at"); at && *at != "auto")
    {
        request.atSeconds = parseNumber (*at, "--at");
        if (*request.atSeconds < 0.0)
            throw usageError ("--at must be 0 or more seconds, or auto");
    }
    if (const auto target = commandLine.getValue ("target"))
        request.targetIndex = parseTarget (*target);
    if (const auto locks = commandLine.getValue ("lock"))
        request.locks = parseLocks (*locks);
    if (commandLine.has ("pick") != commandLine.has ("out"))
        throw usageError ("--pick N and --out FILE go together");
    if (const auto pick = commandLine.getValue ("pick"))
    {
        request.pick = parseInteger (*pick, "--pick", 1, 10);
        request.format = parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
        request.dither = parseDitherOption (commandLine.getValue ("dither"));
        request.out = checkOutputTarget (fileFromArgument (*commandLine.getValue ("out")), request.format);
        if (isSameFile (in, *request.out))
            throw usageError ("OUT is the same file as IN; choose another output file");
    }

    const auto plot = parsePlotRequest (commandLine);
    if (plot && (isSameFile (plot->file, in) || (request.out && isSameFile (plot->file, *request.out))))
        throw usageError ("--plot must name a file other than IN and OUT");

    // The song is streamed, never held: once for the loudest six seconds when none is asked for, once to take
    // the six seconds heard, and once more for the pick's render.
    const InputFile inputFile (commandLine.getPositionals()[0]);
    auto input = inputFile.open();
    const int channels = input->getNumChannels();
    const double rate = input->getSampleRate();
    const int frames = listenCaptureFrames (rate);
    juce::int64 songLength = input->getLengthInSamples();
    juce::int64 start = 0;
    if (!request.atSeconds)
    {
        const auto loudness = streamLoudness (*input);
        songLength = input->getPosition();
        warnIfEndedEarly (in, *input);
        start = loudestStretchStart (loudness.getStepEnergies(), loudness.getStepSamples(), songLength, rate, 6.0);
        input = inputFile.open();
    }
    warnIfEndedEarly (in, *input);
    if (songLength < frames)
        throw CliError (quotedPath (in) + " is shorter than the six seconds LISTEN hears");

    // The start is checked as a real number first: a late --at must not wrap around as a sample position.
    const auto leavesTooLittle = [&]
    {
        return usageError ("--at " + formatNumber (request.atSeconds.value_or (0.0)).toStdString() +
                           " leaves less than six seconds of the song to hear");
    };
    if (request.atSeconds)
    {
        if (std::round (*request.atSeconds * rate) > (double) (songLength - frames))
            throw leavesTooLittle();
        start = std::llround (*request.atSeconds * rate);
    }
    const juce::AudioBuffer<float> heard = readStretch (*input, start, frames);
    if (heard.getNumSamples() < frames)
        throw leavesTooLittle();

    AurvelProcessor processor;
    OfflineHost host (processor, channels, rate, blockSize);
    const auto applied = applyProcessorSetup (processor, setup);
    if (request.targetIndex)
        applyAssignments (processor, {{pTarget, (double) *request.targetIndex, "target"}});
    if (request.locks)
        for (int tab = 0; tab < numTabs; ++tab)
            if (((*request.locks >> tab) & 1) != ((processor.getTabLocks() >> tab) & 1))
                processor.toggleTabLock (tab);
    host.prepare();

    const ListenOutcome outcome = listenThroughProcessor (processor, host, heard, 0);
    const int workers = fittingWorkerCount (std::thread::hardware_concurrency());

    if (outcome.picksBuilt && request.pick)
    {
        if (*request.pick > (int) processor.getListen().getPicks().size())
            throw CliError ("there are only " + std::to_string (processor.getListen().getPicks().size()) + " picks");
        processor.selectPick (*request.pick - 1);
    }
    // Read after the pick is chosen: the status line reports the pick that is loaded.
    const juce::String status = processor.getListen().snapshot().status;
    const auto landings = measureLandings (processor.getListen().getPicks(), heard, rate);

    // Every file is staged first and all are put in place at the end, so a failure of any leaves all as they were.
    OutputSet outputs;
    const bool plotted = plot && outcome.picksBuilt;
    if (plotted)
    {
        ListenPlotFigures figures;
        figures.inputName = printableName (in.getFileName());
        figures.heardFromSeconds = start / rate;
        figures.heardLufs = processor.getListen().snapshot().heardLufs;
        figures.targetLufs = processor.getTargetLufs();
        figures.locks = lockNames (processor.getTabLocks());
        figures.status = processor.getListen().snapshot().status;
        figures.profile = analyseHeardSong (heard, 0, rate);
        figures.picks = processor.getListen().getPicks();
        for (size_t i = 0; i < figures.picks.size(); ++i)
            figures.picks[i].landedLufs = landings[i];
        figures.currentPick = processor.getListen().getCurrentPick();
        stagePlot (outputs, plot->file, drawListenPlot (figures, *plot->theme));
    }

    std::optional<PickRender> rendered;
    if (outcome.picksBuilt && request.pick)
    {
        host.prepare();
        const auto song = inputFile.open();
        AudioOutput output (outputs, *request.out, rate, channels, request.format);
        const auto dither = chooseDither (request.dither, request.format, rate);
        output.setDither (dither.applied, rate);
        const auto streamed = renderIntoFile (host, in, *song, output, nullptr);
        output.finish();
        rendered = PickRender{*request.out, streamed.output.integratedLufs, streamed.output.truePeakDb, dither};
    }
    outputs.commit();

    if (json)
    {
        juce::Array<juce::var> picks;
        for (size_t i = 0; i < processor.getListen().getPicks().size(); ++i)
        {
            const auto& pick = processor.getListen().getPicks()[i];
            picks.add (JsonObject()
                           .set ("number", (int) i + 1)
                           .set ("name", pick.name)
                           .set ("description", pick.description)
                           .set ("push", jsonNumber (pick.values[pPush], 4))
                           .set ("aimedLufs", jsonNumber (pick.landedLufs, 2))
                           .set ("landedLufs", jsonNumber (landings[i], 2))
                           .set ("asLoudAsItGoes", pick.values[pPush] >= asLoudAsItGoesPush)
                           .set ("values", valuesObject (pick))
                           .toVar());
        }

        JsonObject result;
        result.set ("command", "listen")
            .set ("input", shownPath (in))
            .set ("heardLufs", jsonNumber (processor.getListen().snapshot().heardLufs, 2))
            .set ("atSeconds", jsonNumber (start / rate, 3))
            .set ("targetLufs", processor.getTargetLufs())
            .set ("locks", lockNames (processor.getTabLocks()))
            .set ("buildSeconds", jsonNumber (outcome.buildSeconds, 3))
            .set ("workers", workers)
            .set ("status", status)
            .set ("picks", picks)
            .set ("plot", plotted ? juce::var (shownPath (plot->file)) : juce::var());
        if (rendered)
            result.set ("pick", *request.pick)
                .set ("preset", processor.getCurrentPresetName())
                .set ("output", shownPath (rendered->file))
                .set ("outputLufs", jsonNumber (rendered->outputLufs))
                .set ("outputTruePeakDb", jsonNumber (rendered->outputTruePeakDb))
                .set ("dither", ditherModeName (rendered->dither.applied))
                .set ("ditherRequested", ditherModeName (rendered->dither.requested))
                .set ("ditherNote",
                      rendered->dither.note.empty() ? juce::var() : juce::var (juce::String (rendered->dither.note)));
        if (!outcome.picksBuilt)
        {
            // A LISTEN that builds nothing fails as any refusal does: a line on stderr and the reason in the JSON.
            std::cerr << "aurvel-cli listen: " << status << "\n";
            result.set ("error", status).set ("exitCode", 1);
        }
        printJson (result.toVar());
        return outcome.picksBuilt ? 0 : 1;
    }

    Report report ("Aurvel listen");
    report.add ("input", shownPath (in) + "  (" + describeAudio (channels, rate, songLength / rate) + ", " +
                             input->getFormatName() + ")");
    report.add ("heard", "6.00 s from " + fixedDecimals (start / rate, 2) + " s" +
                             (request.atSeconds ? juce::String() : juce::String (" (the loudest six seconds)")) + ", " +
                             fixedDecimals (processor.getListen().snapshot().heardLufs, 1) + " LUFS");
    report.add ("target", shortestGeneral (processor.getTargetLufs()) + " LUFS");
    report.add ("locks", lockNames (processor.getTabLocks()));
    if (outcome.picksBuilt)
        report.add ("build", fixedDecimals (outcome.buildSeconds, 2) + " s on " + juce::String (workers) +
                                 (workers == 1 ? " worker" : " workers"));
    if (plotted)
        report.add ("plot", shownPath (plot->file) + "  (" + juce::String (ListenPlotLayout::width) + " x " +
                                juce::String (ListenPlotLayout::height) + " PNG)");
    for (const auto& a : applied)
        if (a.adjustment.isNotEmpty())
            report.add ("note", a.adjustment);
    report.print();

    if (!outcome.picksBuilt)
    {
        std::cerr << "aurvel-cli listen: " << status << "\n";
        return 1;
    }

    int nameWidth = 4;
    for (const auto& pick : processor.getListen().getPicks())
        nameWidth = std::max (nameWidth, pick.name.length());

    std::cout << "\n   #  " << juce::String ("PICK").paddedRight (' ', nameWidth) << "  PUSH  LANDS AT    \n";
    for (size_t i = 0; i < processor.getListen().getPicks().size(); ++i)
    {
        const auto& pick = processor.getListen().getPicks()[i];
        juce::String line;
        line << juce::String ((int) i + 1).paddedLeft (' ', 4) << "  " << pick.name.paddedRight (' ', nameWidth) << "  "
             << (juce::String (roundedPush (pick)) + "%").paddedLeft (' ', 4) << "  "
             << (fixedDecimals (landings[i], 1) + " LUFS").paddedRight (' ', 10) << "  " << pick.description;
        if (pick.values[pPush] >= asLoudAsItGoesPush)
            line << " (AS LOUD AS IT GOES)";
        std::cout << line << "\n";
    }
    std::cout << "\n  " << status << "\n";

    if (rendered)
        std::cout << "\n  " << processor.getCurrentPresetName()
                  << " over the whole song: " << shownPath (rendered->file) << "\n  "
                  << fixedDecimals (rendered->outputLufs, 1) << " LUFS integrated, "
                  << fixedDecimals (rendered->outputTruePeakDb, 2) << " dBTP true peak, dither "
                  << describeDitherChoice (rendered->dither) << "\n";
    std::cout << std::flush;
    return 0;
}

} // namespace aurvel::cli
