// aurvel-cli listen IN: LISTEN on six seconds of a song and the ten picks it builds, their PUSH fitted on the six
// seconds or (--whole-song) on the whole song; optionally one pick rendered over the whole song.

#include "AudioDescription.h"
#include "AudioFileIO.h"
#include "Batch.h"
#include "CliError.h"
#include "Commands.h"
#include "Dither.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "ListenAlbum.h"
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
#include "WholeSongFit.h"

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
// The target values and tab ids are taken from the shared lists, which parseTarget and parseLocks
// also quote in their error messages, so the help and the errors name the same choices when those
// lists change.
std::string usage()
{
    return "aurvel-cli listen IN [--at SECONDS|auto] [--target " + listLoudnessTargets ("|", "|").toStdString() +
           "] [--lock " + listTabIds (",", ",").toStdString() +
           "] [--state FILE] [--preset NAME | --program N | --user-preset NAME] [--set ID=VALUE]... "
           "[--whole-song] [--jobs N] [--pick N --out FILE [--bits 16|24|32f] [--dither none|tpdf|shaped]] "
           "[--plot FILE.png [--plot-theme NAME]] "
           "[--json]";
}

// The options as parsed and range-checked, before the song is opened. An empty optional means the
// option was not given, which matters for targetIndex and locks: only a filled one overrides what
// the state, preset or settings have put into the processor. pick and out are filled together or
// not at all.
struct ListenRequest
{
    std::optional<double> atSeconds; // empty: the loudest six seconds
    std::optional<int> targetIndex;
    std::optional<int> locks; // empty: as the state or the defaults left them
    std::optional<int> pick;  // 1-based
    std::optional<juce::File> out;
    // Also used when nothing is rendered: the whole-song fit asks it whether the output would clip
    // at full scale. Without --pick it stays int24, so the fit then counts on clipping.
    SampleFormat format = SampleFormat::int24;
    std::optional<DitherMode> dither;
    bool wholeSong = false;
};

// Gives the position in the list of targets, not the loudness itself, because pTarget is later
// assigned this index as its value. A number that is not in the list makes findLoudnessTarget
// return a negative index and is refused.
int parseTarget (const std::string& text)
{
    const int index = findLoudnessTarget (parseNumber (text, "--target"));
    if (index < 0)
        throw usageError ("--target must be " + listLoudnessTargets (", ", " or ").toStdString() + ", not " + text);
    return index;
}

// Turns a comma-separated list into a bit mask with one bit per tab, at the position of the tab
// number. Names are trimmed and matched without regard to case, and an unknown one throws. With
// tabs numbered 0 and 2 named, the mask is 1 | 4 = 5. Naming a tab twice sets the same bit again
// and changes nothing.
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

// The reverse of parseLocks, but with the names meant for reading instead of the ids the option
// takes. The order is that of tabDefinitions, whatever order the user typed.
juce::String lockNames (int locks)
{
    juce::StringArray names;
    for (const auto& definition : tabDefinitions)
        if ((locks & (1 << definition.tab)) != 0)
            names.add (definition.name);
    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

// Relies on parameterIds and pick.values sharing one index, the parameter number. A parameter
// added to one and not at the same place in the other would put values under the wrong ids.
juce::var valuesObject (const Pick& pick)
{
    JsonObject values;
    for (int i = 0; i < numParameters; ++i)
        values.set (parameterIds[(size_t) i], jsonNumber (pick.values[(size_t) i], 4));
    return values.toVar();
}

juce::int64 roundedPush (float push)
{
    // As the status line prints it: halves to the even neighbour.
    return (juce::int64) std::nearbyint (push);
}

// Reads the input to its end in pieces, so memory use does not grow with the length of the song.
// The last piece may be short, hence only the frames actually read go to the meter. On return the
// input stands at its end: runListen takes the song's length from that position and must open the
// file again to hear anything more.
LoudnessMeter streamLoudness (AudioInput& input)
{
    constexpr int framesPerPiece = 1 << 16;
    juce::AudioBuffer<float> piece (input.getNumChannels(), framesPerPiece);
    LoudnessMeter meter (input.getSampleRate(), input.getNumChannels());
    for (int got; (got = input.read (piece, framesPerPiece)) > 0;)
        meter.process (piece.getArrayOfReadPointers(), got);
    return meter;
}

// Where each pick really lands the heard six seconds, measured as the fitting measures: at its own PUSH. A pick
// whose PUSH ran out lands below the loudness it aimed at.
std::vector<double> measureLandings (const std::vector<Pick>& picks, const juce::AudioBuffer<float>& heard, double rate)
{
    // One job and one scratch serve all picks, as only the chain settings differ between them. The
    // result has one entry per pick in the same order, and runListen indexes it side by side with
    // the picks.
    const PickJob job = makeHeardJob (heard, 0, rate);
    RenderScratch scratch;
    std::vector<double> landings;
    for (const auto& pick : picks)
        landings.push_back (renderLoudness (job, makePickChainSettings (pick), scratch));
    return landings;
}

// What one rendered pick reports. aimedLufs is the loudness the pick's fitting aimed at, while
// outputLufs and outputTruePeakDb are measured on the rendered song, so the first two can differ.
struct PickRender
{
    juce::File file;
    double aimedLufs = silenceDb;
    double outputLufs = silenceDb;
    double outputTruePeakDb = silenceDb;
    DitherChoice dither;
};

// picks and fits run in parallel with the processor's own list of picks: entry i of each belongs
// to pick i + 1 as the user numbers them. seconds covers collecting the settings as well as the
// fitting itself.
struct WholeSongOutcome
{
    std::vector<WholeSongPick> picks;
    std::vector<WholeSongFit> fits;
    double seconds = 0.0;
    int workers = 1;
};

const char* limitName (PushLimit limit)
{
    switch (limit)
    {
        case PushLimit::floor:
            return "floor";
        case PushLimit::ceiling:
            return "ceiling";
        case PushLimit::none:
            break;
    }
    return "none";
}

// The whole song against the aim: "-16.6 LUFS integrated (aim -14: 2.6 LU below it)".
juce::String describeAgainstAim (double lufs, double aimedLufs)
{
    // Negative when the song is quieter than its aim: -16.6 against -14 gives -2.6, printed as 2.6
    // LU below. A difference of no more than wholeSongMissLu is left unsaid, the same limit that
    // decides missesAim in the JSON and the --whole-song hint.
    const double difference = lufs - aimedLufs;
    juce::String text;
    text << fixedDecimals (lufs, 1) << " LUFS integrated (aim " << shortestGeneral (aimedLufs);
    if (std::abs (difference) > wholeSongMissLu)
        text << ": " << fixedDecimals (std::abs (difference), 1) << " LU " << (difference < 0 ? "below" : "above")
             << " it";
    return text + ")";
}

} // namespace

// Runs in one of three ways. --album and --out-dir hand over to their own runners and return;
// otherwise one song is heard, its picks are built, optionally fitted on the whole song, plotted
// and rendered, and then reported as JSON or as a table. Bad arguments and failures are thrown,
// while a LISTEN that builds no picks returns 1 after its report.
int runListen (const Arguments& arguments)
{
    auto options = processorSetupOptions();
    for (const char* name : {"at", "target", "lock", "pick", "out", "bits", "dither", "block"})
        options.push_back ({name});
    options.push_back ({"json", false});
    options.push_back ({"whole-song", false});
    options.push_back ({"album", false});
    for (const auto& option : plotOptions())
        options.push_back (option);
    for (const auto& option : batchOptions())
        options.push_back (option);
    const CommandLine commandLine (arguments, options);

    // Comes before the check for --out-dir, so with both given the album runner gets the command
    // line and decides what to do with the folder.
    if (commandLine.has ("album"))
        return runListenAlbum (commandLine);

    // Each song gets its own LISTEN and is rendered with its pick into the folder.
    if (const auto outDir = commandLine.getValue ("out-dir"))
    {
        if (commandLine.getPositionals().empty())
            throw usageError ("missing arguments; usage: aurvel-cli listen IN... --out-dir DIR [--pick N] [--jobs N] "
                              "[--whole-song] [--at SECONDS|auto] [--target " +
                              listLoudnessTargets ("|", "|").toStdString() + "] [SETTINGS] [--json]");
        if (commandLine.has ("out") || commandLine.has ("plot"))
            throw usageError ("--out and --plot name one file each; they do not go with --out-dir");
        // The results are dropped on purpose: parsing here lets a bad setting stop the command
        // once, before any song has started, instead of failing again for each song.
        parseProcessorSetup (commandLine);
        parseDitherOption (commandLine.getValue ("dither"));
        BatchRequest batch;
        batch.command = "listen";
        batch.inputs = commandLine.getPositionals();
        batch.outDir = fileFromArgument (*outDir);
        batch.jobs = parseJobs (commandLine);
        batch.forwarded = forwardOptions (arguments, {"out-dir", "jobs", "pick"}, {"whole-song"});
        // Every song fits its picks on its share of the cores.
        if (commandLine.has ("whole-song"))
        {
            // hardware_concurrency may return 0 when the count is unknown, so at least one core is
            // assumed. With 8 cores, --jobs 4 and 2 inputs, only 2 songs can run at once and each
            // gets 8 / 2 = 4 workers. With more songs at once than cores the division gives 0,
            // which is raised to 1.
            const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
            const int songsAtOnce = std::clamp (batch.jobs, 1, (int) batch.inputs.size());
            batch.forwarded.push_back ("--jobs");
            batch.forwarded.push_back (std::to_string (std::max (1, cores / songsAtOnce)));
        }
        // Passed on even when the user gave no --pick, with pick 1 as the default, because each
        // song also gets an --out, and the single-song path refuses one without the other.
        batch.forwarded.push_back ("--pick");
        batch.forwarded.push_back (
            std::to_string (parseInteger (commandLine.getValue ("pick").value_or ("1"), "--pick", 1, 10)));
        batch.outputOption = "--out";
        batch.json = commandLine.has ("json");
        return runBatch (batch);
    }
    if (commandLine.has ("jobs") && !commandLine.has ("whole-song"))
        throw usageError ("--jobs goes with --out-dir or --whole-song");
    commandLine.requirePositionals (1, usage());

    const juce::File in = fileFromArgument (commandLine.getPositionals()[0]);
    const ProcessorSetup setup = parseProcessorSetup (commandLine);
    const bool json = commandLine.has ("json");
    const int blockSize = parseInteger (commandLine.getValue ("block").value_or ("512"), "--block", 1, 1 << 20);

    ListenRequest request;
    request.wholeSong = commandLine.has ("whole-song");
    const int wholeSongJobs = parseJobs (commandLine);
    // "auto" is treated just like leaving the option out: atSeconds stays empty and the loudest
    // six seconds are searched for. Negative times are refused here; a time too late in the song
    // can only be judged once its length is known.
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
    // Comparing the two flags catches either one given alone. Further down, the value of --out is
    // read without a check of its own, which is sound only because of this test.
    if (commandLine.has ("pick") != commandLine.has ("out"))
        throw usageError ("--pick N and --out FILE go together");
    if (const auto pick = commandLine.getValue ("pick"))
    {
        // The range is checked before the song is read. Whether LISTEN has built that many picks
        // is checked again once they exist.
        request.pick = parseInteger (*pick, "--pick", 1, 10);
        request.format = parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
        request.dither = parseDitherOption (commandLine.getValue ("dither"));
        request.out = checkOutputTarget (fileFromArgument (*commandLine.getValue ("out")), request.format);
        if (isSameFile (in, *request.out))
            throw usageError ("OUT is the same file as IN; choose another output file");
    }

    const auto plot = parsePlotRequest (commandLine);
    // Files are replaced at the end of the run, so a plot with the same name as the song or the
    // render would overwrite it. Such a clash is refused before any work is done.
    if (plot && (isSameFile (plot->file, in) || (request.out && isSameFile (plot->file, *request.out))))
        throw usageError ("--plot must name a file other than IN and OUT");

    // The song is streamed, never held: once for the loudest six seconds when none is asked for, once to take
    // the six seconds heard, and once more for the pick's render.
    const InputFile inputFile (commandLine.getPositionals()[0], InputReading::again);
    auto input = inputFile.open();
    const bool fromStandardInput = isStandardStream (commandLine.getPositionals()[0]);
    const juce::String inputName = fromStandardInput ? juce::String ("standard input") : shownPath (in);
    const int channels = input->getNumChannels();
    const double rate = input->getSampleRate();
    const int frames = listenCaptureFrames (rate);
    // This is the length the opened input states. When the song is streamed for the loudest
    // stretch, it is replaced by the number of samples really read; with --at no such pass is made
    // and the stated length is used.
    juce::int64 songLength = input->getLengthInSamples();
    juce::int64 start = 0;
    if (!request.atSeconds)
    {
        const auto loudness = streamLoudness (*input);
        songLength = input->getPosition();
        warnAboutInput (inputFile.getShownName(), *input);
        start = loudestStretchStart (loudness.getStepEnergies(), loudness.getStepSamples(), songLength, rate, 6.0);
        // The measuring pass has left the first reader at the end of the song, so a fresh one is
        // needed to take out the stretch to be heard.
        input = inputFile.open();
    }
    warnAboutInput (inputFile.getShownName(), *input);
    if (songLength < frames)
        throw CliError (inputFile.getShownName().toStdString() + " is shorter than the six seconds LISTEN hears");

    // The start is checked as a real number first: a late --at must not wrap around as a sample position.
    const auto leavesTooLittle = [&]
    {
        return usageError ("--at " + formatNumber (request.atSeconds.value_or (0.0)).toStdString() +
                           " leaves less than six seconds of the song to hear");
    };
    if (request.atSeconds)
    {
        // The last allowed start leaves exactly the frames needed. For a 10 s song at 48 kHz with
        // 288000 frames to hear, that is 480000 - 288000 = 192000, so --at 4 is accepted and --at
        // 4.1, at 196800, is refused. Only after this test is the value known to fit an integer.
        if (std::round (*request.atSeconds * rate) > (double) (songLength - frames))
            throw leavesTooLittle();
        start = std::llround (*request.atSeconds * rate);
    }
    const juce::AudioBuffer<float> heard = readStretch (*input, start, frames);
    // The length stated by the input may be more than it delivers, so the number of samples
    // actually read is checked as well.
    if (heard.getNumSamples() < frames)
        throw leavesTooLittle();

    AurvelProcessor processor;
    OfflineHost host (processor, channels, rate, blockSize);
    const auto applied = applyProcessorSetup (processor, setup);
    // Applied after the general setup, so that --target wins over a target that came with a state,
    // a preset or --set. The same holds for --lock below.
    if (request.targetIndex)
        applyAssignments (processor, {{pTarget, (double) *request.targetIndex, "target"}});
    // The processor offers a toggle and no direct set, so only tabs whose lock differs from the
    // wanted one are touched. With tabs 0 and 2 locked and 0 and 1 wanted, tabs 1 and 2 are
    // toggled. Toggling every wanted tab would unlock those that were already locked.
    if (request.locks)
        for (int tab = 0; tab < numTabs; ++tab)
            if (((*request.locks >> tab) & 1) != ((processor.getTabLocks() >> tab) & 1))
                processor.toggleTabLock (tab);
    host.prepare();

    const ListenOutcome outcome = listenThroughProcessor (processor, host, heard, 0);
    // Worked out for the report and the JSON alone; it is not handed to the build above.
    const int workers = fittingWorkerCount (std::thread::hardware_concurrency());

    if (outcome.picksBuilt && request.pick)
    {
        if (*request.pick > (int) processor.getListen().getPicks().size())
            throw CliError ("there are only " + std::to_string (processor.getListen().getPicks().size()) + " picks");
        // The user counts picks from 1, the processor from 0.
        processor.selectPick (*request.pick - 1);
    }
    // Read after the pick is chosen: the status line reports the pick that is loaded.
    juce::String status = processor.getListen().snapshot().status;
    const auto landings = measureLandings (processor.getListen().getPicks(), heard, rate);

    std::optional<WholeSongOutcome> wholeSong;
    if (outcome.picksBuilt && request.wholeSong)
    {
        const double started = juce::Time::getMillisecondCounterHiRes();
        // Filled only when picks were built and --whole-song was given. From here on, whether it
        // holds a value decides which PUSH is rendered and which columns the table prints.
        wholeSong.emplace();
        const auto& picks = processor.getListen().getPicks();
        const PickJob heardJob = makeHeardJob (heard, 0, rate);
        // Each pick's setting as the processor holds it once loaded, locked tabs and kept parameters included.
        for (size_t i = 0; i < picks.size(); ++i)
        {
            // Loading each pick in turn changes the processor's current setting, as
            // makePresetFromCurrent can only describe what is loaded. The call after the loop puts
            // the wanted pick back, or pick 1 when none was asked for.
            processor.selectPick ((int) i);
            wholeSong->picks.push_back ({processor.makePresetFromCurrent(), picks[i].landedLufs, picks[i].values[pPush],
                                         sixSecondPushSlope (picks[i], heardJob)});
        }
        processor.selectPick (request.pick.value_or (1) - 1);

        // Brings another processor to the same setup, target and locks as this one. The locks are
        // copied from the processor and not from the request, so those that came with a state or
        // the defaults are carried over too. It refers to local variables and must not outlive
        // this block.
        const auto configure = [&] (AurvelProcessor& fitting)
        {
            applyProcessorSetup (fitting, setup);
            if (request.targetIndex)
                applyAssignments (fitting, {{pTarget, (double) *request.targetIndex, "target"}});
            for (int tab = 0; tab < numTabs; ++tab)
                if (((processor.getTabLocks() >> tab) & 1) != ((fitting.getTabLocks() >> tab) & 1))
                    fitting.toggleTabLock (tab);
        };
        WholeSongSource source;
        source.input = &inputFile;
        source.channels = channels;
        source.sampleRate = rate;
        source.blockSize = blockSize;
        source.clipsAtFullScale = request.format != SampleFormat::float32;
        // More workers than picks would have nothing to do: --jobs 16 with ten picks runs on 10.
        // The upper bound must be at least 1, which holds because this block runs only when picks
        // were built.
        wholeSong->workers = std::clamp (wholeSongJobs, 1, (int) picks.size());
        wholeSong->fits = fitPicksOnWholeSong (wholeSong->picks, source, configure, wholeSong->workers);
        wholeSong->seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        // The status line tells of the PUSH that is rendered: the loaded pick's as fitted on the whole song.
        const int loaded = processor.getListen().getCurrentPick();
        // A copy, so that the processor's list keeps the six-second PUSH, which the JSON reports
        // next to the whole-song one. The six-second "already louder" finding is cleared, because
        // only the whole-song fit may say so here; it is set again, with the whole song's
        // loudness, when PUSH stopped at its floor.
        Pick fitted = picks[(size_t) loaded];
        const auto& fit = wholeSong->fits[(size_t) loaded];
        fitted.values[pPush] = fit.push;
        fitted.alreadyLouderLufs.reset();
        if (fit.limit == PushLimit::floor)
            fitted.alreadyLouderLufs = fit.lufs;
        status = formatPickReport (processor.getListen().snapshot().heardLufs, loaded, (int) picks.size(), fitted);
    }

    // Every file is staged first and all are put in place at the end, so a failure of any leaves all as they were.
    OutputSet outputs;
    const bool plotted = plot && outcome.picksBuilt;
    if (plotted)
    {
        // The plot shows the six-second fit even with --whole-song: its picks keep the PUSH found
        // on the six seconds and its status comes from the processor, not from the line rewritten
        // above. Only landedLufs is replaced, by the loudness measured for each pick.
        ListenPlotFigures figures;
        figures.inputName = fromStandardInput ? inputName : printableName (in.getFileName());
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
        if (wholeSong)
        {
            const auto n = (size_t) *request.pick - 1;
            // Loads the setting that was captured for the fit together with its fitted PUSH.
            // Without --whole-song the pick selected earlier is still loaded and is rendered as it
            // stands.
            loadSettingWithPush (processor, wholeSong->picks[n], wholeSong->fits[n].push);
        }
        // The host was last prepared before LISTEN, and the pick loaded since then has changed the
        // settings, so it is prepared anew before the song runs through it.
        host.prepare();
        const auto song = inputFile.open();
        AudioOutput output (outputs, *request.out, rate, channels, request.format);
        const auto dither = chooseDither (request.dither, request.format, rate);
        output.setDither (dither.applied, rate);
        const auto streamed = renderIntoFile (host, inputFile.getShownName(), *song, output, nullptr);
        output.finish();
        // The aim is the pick's own landedLufs, not the target: a pick may be built to land
        // elsewhere, and the miss is judged against what it tried to reach.
        rendered = PickRender{*request.out, processor.getListen().getPicks()[(size_t) *request.pick - 1].landedLufs,
                              streamed.output.integratedLufs, streamed.output.truePeakDb, dither};
    }
    // Done before anything is printed, so a report that names a plot or a render appears only once
    // the files are in place. An exception thrown earlier skips it.
    outputs.commit();

    if (json)
    {
        juce::Array<juce::var> picks;
        for (size_t i = 0; i < processor.getListen().getPicks().size(); ++i)
        {
            const auto& pick = processor.getListen().getPicks()[i];
            // The fields at this level always describe the six-second fit, where aimedLufs is the
            // fitting's goal and landedLufs the measured result. The whole-song figures go into an
            // object of their own, so a reader of the JSON can compare the two.
            JsonObject entry;
            entry.set ("number", (int) i + 1)
                .set ("name", pick.name)
                .set ("description", pick.description)
                .set ("push", jsonNumber (pick.values[pPush], 4))
                .set ("aimedLufs", jsonNumber (pick.landedLufs, 2))
                .set ("landedLufs", jsonNumber (landings[i], 2))
                .set ("asLoudAsItGoes", pick.values[pPush] >= asLoudAsItGoesPush)
                .set ("alreadyLouder", pick.alreadyLouderLufs.has_value())
                .set ("values", valuesObject (pick));
            if (wholeSong)
            {
                const auto& fit = wholeSong->fits[i];
                entry.set ("wholeSong", JsonObject()
                                            .set ("push", jsonNumber (fit.push, 4))
                                            .set ("landedLufs", jsonNumber (fit.lufs, 2))
                                            .set ("renders", fit.renders)
                                            .set ("pushLimit", limitName (fit.limit))
                                            .toVar());
            }
            picks.add (entry.toVar());
        }

        JsonObject result;
        // The plot entry is null when no plot was drawn, so the key is there in either case. The
        // whole-song timings and the fields of a render are added further down only when there are
        // any.
        result.set ("command", "listen")
            .set ("input", inputName)
            .set ("heardLufs", jsonNumber (processor.getListen().snapshot().heardLufs, 2))
            .set ("atSeconds", jsonNumber (start / rate, 3))
            .set ("targetLufs", processor.getTargetLufs())
            .set ("locks", lockNames (processor.getTabLocks()))
            .set ("buildSeconds", jsonNumber (outcome.buildSeconds, 3))
            .set ("workers", workers)
            .set ("status", status)
            .set ("picks", picks)
            .set ("plot", plotted ? juce::var (shownPath (plot->file)) : juce::var())
            .set ("fit", wholeSong ? "whole song" : "six seconds");
        if (wholeSong)
            result.set ("wholeSongSeconds", jsonNumber (wholeSong->seconds, 3))
                .set ("wholeSongWorkers", wholeSong->workers);
        if (rendered)
            result.set ("pick", *request.pick)
                .set ("preset", processor.getCurrentPresetName())
                .set ("output", shownPath (rendered->file))
                .set ("aimedLufs", jsonNumber (rendered->aimedLufs, 2))
                .set ("outputLufs", jsonNumber (rendered->outputLufs))
                .set ("outputMinusAimLu", jsonNumber (rendered->outputLufs - rendered->aimedLufs, 2))
                .set ("missesAim", std::abs (rendered->outputLufs - rendered->aimedLufs) > wholeSongMissLu)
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
    report.add ("input", inputName + "  (" + describeAudio (channels, rate, songLength / rate) + ", " +
                             input->getFormatName() + ")");
    report.add ("heard", "6.00 s from " + fixedDecimals (start / rate, 2) + " s" +
                             (request.atSeconds ? juce::String() : juce::String (" (the loudest six seconds)")) + ", " +
                             fixedDecimals (processor.getListen().snapshot().heardLufs, 1) + " LUFS");
    report.add ("target", shortestGeneral (processor.getTargetLufs()) + " LUFS");
    report.add ("locks", lockNames (processor.getTabLocks()));
    if (outcome.picksBuilt)
        report.add ("build", fixedDecimals (outcome.buildSeconds, 2) + " s on " + juce::String (workers) +
                                 (workers == 1 ? " worker" : " workers"));
    if (wholeSong)
    {
        int renders = 0;
        for (const auto& fit : wholeSong->fits)
            renders += fit.renders;
        report.add ("whole song", juce::String ((int) wholeSong->fits.size()) + " picks fitted in " +
                                      fixedDecimals (wholeSong->seconds, 2) + " s on " +
                                      juce::String (wholeSong->workers) +
                                      (wholeSong->workers == 1 ? " worker, " : " workers, ") + juce::String (renders) +
                                      " whole-song renders");
    }
    if (plotted)
        report.add ("plot", shownPath (plot->file) + "  (" + juce::String (ListenPlotLayout::width) + " x " +
                                juce::String (ListenPlotLayout::height) + " PNG)");
    for (const auto& a : applied)
        if (a.adjustment.isNotEmpty())
            report.add ("note", a.adjustment);
    report.print();

    // The report has already been printed at this point, so the user still sees which stretch was
    // heard and how loud it was before the reason on stderr.
    if (!outcome.picksBuilt)
    {
        std::cerr << "aurvel-cli listen: " << status << "\n";
        return 1;
    }

    // Starts at 4, the length of the heading "PICK", so that the column never gets narrower than
    // its title.
    int nameWidth = 4;
    for (const auto& pick : processor.getListen().getPicks())
        nameWidth = std::max (nameWidth, pick.name.length());

    // With --whole-song the table shows the whole-song fit: its PUSH, where the whole song lands and the renders.
    std::cout << "\n   #  " << juce::String ("PICK").paddedRight (' ', nameWidth)
              << (wholeSong ? "  PUSH  WHOLE SONG  RENDERS\n" : "  PUSH  LANDS AT    \n");
    for (size_t i = 0; i < processor.getListen().getPicks().size(); ++i)
    {
        const auto& pick = processor.getListen().getPicks()[i];
        const float push = wholeSong ? wholeSong->fits[i].push : pick.values[pPush];
        const double lands = wholeSong ? wholeSong->fits[i].lufs : landings[i];
        juce::String line;
        line << juce::String ((int) i + 1).paddedLeft (' ', 4) << "  " << pick.name.paddedRight (' ', nameWidth) << "  "
             << (juce::String (roundedPush (push)) + "%").paddedLeft (' ', 4) << "  "
             << (fixedDecimals (lands, 1) + " LUFS").paddedRight (' ', 10) << "  ";
        if (wholeSong)
            line << juce::String (wholeSong->fits[i].renders).paddedLeft (' ', 7) << "  ";
        line << pick.description;
        // With a whole-song fit the limit it ran into decides both remarks. Without one, the
        // ceiling is read from the PUSH value and the floor from the pick's own finding. Mixing
        // the two sources could print a remark that contradicts the PUSH in the same row.
        const bool ceiling = wholeSong ? wholeSong->fits[i].limit == PushLimit::ceiling : push >= asLoudAsItGoesPush;
        const bool floor =
            wholeSong ? wholeSong->fits[i].limit == PushLimit::floor : pick.alreadyLouderLufs.has_value();
        if (ceiling)
            line << " (AS LOUD AS IT GOES)";
        if (floor)
            line << " " << alreadyLouderText (pick.landedLufs);
        std::cout << line << "\n";
    }
    std::cout << "\n  " << status << "\n";

    // The hint to try --whole-song appears only if that fit was not used and the song misses its
    // aim by more than wholeSongMissLu. After a whole-song fit, a miss is still shown by
    // describeAgainstAim, but the hint would be of no use.
    if (rendered)
        std::cout << "\n  " << processor.getCurrentPresetName()
                  << " over the whole song: " << shownPath (rendered->file) << "\n  "
                  << describeAgainstAim (rendered->outputLufs, rendered->aimedLufs) << ", "
                  << fixedDecimals (rendered->outputTruePeakDb, 2) << " dBTP true peak, dither "
                  << describeDitherChoice (rendered->dither) << "\n"
                  << (!wholeSong && std::abs (rendered->outputLufs - rendered->aimedLufs) > wholeSongMissLu
                          ? "  PUSH was fitted on six seconds; --whole-song fits it on the whole song\n"
                          : "");
    std::cout << std::flush;
    return 0;
}

} // namespace aurvel::cli
