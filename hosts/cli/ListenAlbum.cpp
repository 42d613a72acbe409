/*
 * Fits and renders a list of songs so that the loudest is aimed at the target and the others keep
 * their distance below it. The songs are gone through three times: each input is checked and
 * measured, then each is heard, fitted and rendered towards its aim, and at last the written files
 * are measured for the report. AlbumSong carries the results from one pass to the next. The songs
 * and the plot share one OutputSet, committed after the last of them is done, so an error before
 * that leaves the function without reaching the commit.
 */
#include "ListenAlbum.h"

#include "AlbumPlot.h"
#include "AudioFileIO.h"
#include "CliError.h"
#include "Dither.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "LevelMeasurement.h"
#include "ListenSession.h"
#include "LoudnessRange.h"
#include "OutputSet.h"
#include "ParameterHelp.h"
#include "ParameterSettings.h"
#include "PipedFiles.h"
#include "PlotFile.h"
#include "ProcessorSetup.h"
#include "Report.h"
#include "ShortTermLoudness.h"
#include "StreamedRender.h"
#include "WholeSongFit.h"

#include <NumberFormat.h>
#include <ParameterTable.h>
#include <PickFitting.h>
#include <PickJob.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

namespace aurvel::cli
{
namespace
{
struct SongLevels
{
    double integratedLufs = silenceDb;
    double rangeLu = 0.0;
    double truePeakDb = silenceDb;
};

// The measuring pass fills the fields that describe the input and the output's path; the rendering
// pass adds the aim, the fit, the pick's name and the dither. out is filled twice, first from the
// render and then from the written file. The unique_ptr makes a song movable but not copyable.
struct AlbumSong
{
    std::string argument;
    juce::String name;
    std::unique_ptr<InputFile> input;
    int channels = 2;
    double rate = 44100.0;
    // First frame of the loudest six seconds, which is the stretch the picks are built from.
    juce::int64 heardStart = 0;
    SongLevels in, out;
    juce::File output;
    double aimedLufs = 0.0;
    WholeSongFit fit;
    juce::String pickName;
    DitherChoice dither;
};

// Reads the input to its end in pieces of 65536 frames, so the song is not held in memory whole.
// length and loudestStart are filled if the caller passes them.
SongLevels measureSong (AudioInput& input, juce::int64* length = nullptr, juce::int64* loudestStart = nullptr)
{
    constexpr int framesPerPiece = 1 << 16;
    juce::AudioBuffer<float> piece (input.getNumChannels(), framesPerPiece);
    LevelMeter meter (input.getSampleRate(), input.getNumChannels());
    for (int got; (got = input.read (piece, framesPerPiece)) > 0;)
        meter.process (piece.getArrayOfReadPointers(), got);
    const auto& loudness = meter.getLoudnessMeter();
    const auto steps = loudness.getStepEnergies();
    const int stepSamples = loudness.getStepSamples();
    const auto figures = meter.finish();
    // Taken from the position after the last read, so it is the length actually decoded, not one a
    // header announced.
    if (length != nullptr)
        *length = input.getPosition();
    if (loudestStart != nullptr)
        *loudestStart = loudestStretchStart (steps, stepSamples, input.getPosition(), input.getSampleRate(), 6.0);
    return {figures.integratedLufs, loudnessRangeLu (steps, stepSamples), figures.truePeakDb};
}

// "at the ceiling, 2.3 LU below its aim": why a song did not land where the album needs it.
juce::String limitNote (const AlbumSong& song)
{
    // Negative when the song came out quieter than its aim, so song.out must be filled before this
    // is called.
    const double miss = song.out.integratedLufs - song.aimedLufs;
    // A PUSH that stopped at a limit is noted even when the song landed within the tolerance.
    // Without a limit, just a miss beyond the tolerance is.
    if (song.fit.limit == PushLimit::none && std::abs (miss) <= wholeSongToleranceLu)
        return {};
    const char* why = song.fit.limit == PushLimit::ceiling ? "PUSH at its ceiling, "
                      : song.fit.limit == PushLimit::floor ? "PUSH at its floor, "
                                                           : "";
    // With an aim of -16.0 and an output of -17.5 at the ceiling, miss is -1.5 and the note reads
    // "PUSH at its ceiling, 1.5 LU below its aim".
    return juce::String (why) + fixedDecimals (std::abs (miss), 1) + " LU " + (miss < 0 ? "below" : "above") +
           " its aim";
}

const char* limitName (PushLimit limit)
{
    return limit == PushLimit::floor ? "floor" : limit == PushLimit::ceiling ? "ceiling" : "none";
}

// Pads but does not cut: a text wider than its column pushes the rest of the line to the right.
juce::String column (const juce::String& text, int width)
{
    return text.paddedLeft (' ', width);
}
} // namespace

// Puts the loudest input on the target and keeps the gaps in LU. Inputs of -10, -13 and -18 with a
// target of -14 give aims of -14, -17 and -22.
std::vector<double> albumAims (const std::vector<double>& inputLufs, double targetLufs)
{
    // max_element of an empty list gives its end, which must not be read.
    if (inputLufs.empty())
        return {};
    const double loudest = *std::max_element (inputLufs.begin(), inputLufs.end());
    std::vector<double> aims;
    for (const double lufs : inputLufs)
        aims.push_back (targetLufs - (loudest - lufs));
    return aims;
}

// The largest change in a song's distance to the loudest input. That same song stays the reference
// among the outputs, even if another one comes out louder. Inputs of -10 and -13 with outputs of
// -14 and -16.5 turn a distance of -3 into -2.5, a change of 0.5. Lists that are empty or differ
// in length give 0.
double albumSpreadChangeLu (const std::vector<double>& inputLufs, const std::vector<double>& outputLufs)
{
    if (inputLufs.empty() || inputLufs.size() != outputLufs.size())
        return 0.0;
    const auto loudest = (size_t) (std::max_element (inputLufs.begin(), inputLufs.end()) - inputLufs.begin());
    double widest = 0.0;
    for (size_t i = 0; i < inputLufs.size(); ++i)
        widest =
            std::max (widest, std::abs ((outputLufs[i] - outputLufs[loudest]) - (inputLufs[i] - inputLufs[loudest])));
    return widest;
}

// Returns 0 on success; wrong options and failed songs leave as exceptions. The options are parsed
// before the first song is opened, so a mistake in them does not cost the time of measuring an
// album.
int runListenAlbum (const CommandLine& commandLine)
{
    const auto outDir = commandLine.getValue ("out-dir");
    if (!outDir || commandLine.getPositionals().empty())
        throw usageError ("usage: aurvel-cli listen IN... --album --out-dir DIR [--pick N] [--target T] "
                          "[--bits 16|24|32f] [--dither none|tpdf|shaped] [--plot FILE.png] [SETTINGS] [--json]");
    for (const char* refused : {"out", "at", "jobs", "lock"})
        if (commandLine.has (refused))
            throw usageError (std::string ("--") + refused + " does not go with --album");
    const ProcessorSetup setup = parseProcessorSetup (commandLine);
    // This bounds the number alone. Whether a song has that many picks is known after its picks
    // are built, so it is checked again there.
    const int pickNumber = parseInteger (commandLine.getValue ("pick").value_or ("1"), "--pick", 1, 10);
    const auto format = parseSampleFormat (commandLine.getValue ("bits").value_or ("24"));
    const auto ditherRequest = parseDitherOption (commandLine.getValue ("dither"));
    const int blockSize = parseInteger (commandLine.getValue ("block").value_or ("512"), "--block", 1, 1 << 20);
    // Stays empty without --target, and the target is then whatever the settings give.
    std::optional<int> targetIndex;
    if (const auto target = commandLine.getValue ("target"))
    {
        targetIndex = findLoudnessTarget (parseNumber (*target, "--target"));
        if (*targetIndex < 0)
            throw usageError ("--target must be " + listLoudnessTargets (", ", " or ").toStdString() + ", not " +
                              *target);
    }
    const auto plot = parsePlotRequest (commandLine);
    const juce::File folder = fileFromArgument (*outDir);
    if (!folder.isDirectory())
        throw CliError (shownPath (folder).toStdString() + " is not a folder");

    // Applied to the processor asked for the target, to each song's own, and passed to the
    // whole-song fit, so they all start from the same settings. The target comes after the setup
    // so that --target wins, and it is set as an index into the list of targets, not as a
    // loudness.
    const auto configure = [&] (AurvelProcessor& processor)
    {
        applyProcessorSetup (processor, setup);
        if (targetIndex)
            applyAssignments (processor, {{pTarget, (double) *targetIndex, "target"}});
    };

    // Every input is measured first: the album's aims need the loudest of them.
    std::vector<AlbumSong> songs;
    // Maps each output's path in lower case to the argument that claimed it, for the message when
    // a second song wants the same file.
    std::map<juce::String, std::string> outputNames;
    for (const auto& argument : commandLine.getPositionals())
    {
        if (isStandardStream (argument))
            throw usageError ("an album's songs are files; standard input does not go with --album");
        AlbumSong song;
        song.argument = argument;
        song.name = printableName (fileFromArgument (argument).getFileName());
        // The song is opened again for the heard stretch, the fit and the render, so its input
        // must allow being read more than once.
        song.input = std::make_unique<InputFile> (argument, InputReading::again);
        const auto input = song.input->open();
        song.channels = input->getNumChannels();
        song.rate = input->getSampleRate();
        juce::int64 length = 0;
        song.in = measureSong (*input, &length, &song.heardStart);
        warnAboutInput (song.input->getShownName(), *input);
        // The heard stretch needs its full number of frames, so a song that is too short stops the
        // run here, before anything is rendered.
        if (length < listenCaptureFrames (song.rate))
            throw CliError (song.input->getShownName().toStdString() + " is shorter than the six seconds LISTEN hears");
        song.output = checkOutputTarget (
            folder.getChildFile (fileFromArgument (argument).getFileNameWithoutExtension() + ".wav"), format);
        // This happens when a WAV file already lies in the output folder, since the output keeps
        // the input's name.
        if (isSameFile (song.output, fileFromArgument (argument)))
            throw usageError (shownPath (song.output).toStdString() +
                              " would overwrite its input; choose another folder");
        // In lower case, Song.wav and song.wav collide, as they would on a file system that
        // ignores case. Inputs such as a/intro.flac and b/intro.wav collide too, since both become
        // intro.wav.
        const auto key = song.output.getFullPathName().toLowerCase();
        if (const auto taken = outputNames.find (key); taken != outputNames.end())
            throw usageError (taken->second + " and " + argument + " would both be written to " +
                              shownPath (song.output).toStdString());
        outputNames[key] = argument;
        // Compared within the loop, so the plot is checked against each song and each output as
        // soon as they are known.
        if (plot && (isSameFile (plot->file, song.output) || isSameFile (plot->file, fileFromArgument (argument))))
            throw usageError ("--plot must name a file other than the songs and their outputs");
        songs.push_back (std::move (song));
    }

    double targetLufs = -14.0;
    {
        // A processor made to be asked for its target and dropped at the end of the scope. The
        // settings can change the target as well as --target can, so the answer has to come from a
        // configured processor.
        AurvelProcessor processor;
        configure (processor);
        targetLufs = processor.getTargetLufs();
    }
    std::vector<double> inputLufs;
    for (const auto& song : songs)
        inputLufs.push_back (song.in.integratedLufs);
    const auto aims = albumAims (inputLufs, targetLufs);

    OutputSet outputs;
    // The clock starts after the inputs are measured and stops after the commit, so the time
    // reported covers the fitting, rendering and plotting.
    const double started = juce::Time::getMillisecondCounterHiRes();
    for (size_t i = 0; i < songs.size(); ++i)
    {
        auto& song = songs[i];
        song.aimedLufs = aims[i];
        // Progress goes to stderr, so that stdout holds nothing but the JSON or the report.
        std::cerr << "album: " << (i + 1) << "/" << songs.size() << " " << song.name << "\n";

        const int frames = listenCaptureFrames (song.rate);
        const auto heard = readStretch (*song.input->open(), song.heardStart, frames);
        // Each song gets its own processor and host: the host is built for that song's channels
        // and rate, and nothing learned from one song reaches the next.
        AurvelProcessor processor;
        OfflineHost host (processor, song.channels, song.rate, blockSize);
        configure (processor);
        host.prepare();
        const auto outcome = listenThroughProcessor (processor, host, heard, 0);
        if (!outcome.picksBuilt)
            throw CliError (song.input->getShownName().toStdString() + ": " +
                            processor.getListen().snapshot().status.toStdString());
        if (pickNumber > (int) processor.getListen().getPicks().size())
            throw CliError ("there are only " + std::to_string (processor.getListen().getPicks().size()) + " picks");
        // Picks are counted from 1 on the command line and from 0 here. The selection must come
        // before makePresetFromCurrent below, which saves the processor's settings as they are at
        // that moment.
        processor.selectPick (pickNumber - 1);
        const auto& pick = processor.getListen().getPicks()[(size_t) pickNumber - 1];
        song.pickName = pick.name;

        // The six seconds are fitted anew for the song's own aim: a quiet song's start is then near its PUSH.
        const PickJob heardJob = makeHeardJob (heard, 0, song.rate);
        Pick shifted = pick;
        // Moves the loudness the pick is said to land at by the distance between aim and target.
        // With a target of -14 and an aim of -17 it drops by 3 LU. This is done on a copy, so the
        // processor's own pick stays as it was.
        shifted.landedLufs += song.aimedLufs - targetLufs;
        shifted.values[pPush] = fitPush (shifted, heardJob);
        // Gathers what the fit needs: the settings, the aim, the PUSH to start from and the slope
        // there. The slope comes after the new PUSH is stored in shifted, so that it belongs to
        // the starting point.
        const WholeSongPick fitted{processor.makePresetFromCurrent(), song.aimedLufs, shifted.values[pPush],
                                   sixSecondPushSlope (shifted, heardJob)};
        WholeSongSource source;
        source.input = song.input.get();
        source.channels = song.channels;
        source.sampleRate = song.rate;
        source.blockSize = blockSize;
        // Integer files cannot hold samples beyond full scale and float files can, so the fit has
        // to know which kind will be written.
        source.clipsAtFullScale = format != SampleFormat::float32;
        // One pick goes in, so the single result is at the front.
        song.fit = fitPicksOnWholeSong ({fitted}, source, configure, 1).front();

        // The processor was last used for listening, so the fitted settings are loaded and the
        // host is prepared again before the song is rendered from its first frame.
        loadSettingWithPush (processor, fitted, song.fit.push);
        host.prepare();
        const auto input = song.input->open();
        AudioOutput output (outputs, song.output, song.rate, song.channels, format);
        // Chosen for each song, since the answer depends on the rate and an album may mix rates.
        // The mode applied is kept for the JSON.
        song.dither = chooseDither (ditherRequest, format, song.rate);
        output.setDither (song.dither.applied, song.rate);
        const auto streamed = renderIntoFile (host, song.input->getShownName(), *input, output, nullptr);
        output.finish();
        // A first figure from the render itself, needed because the plot and limitNote use it
        // before the files are measured.
        song.out.integratedLufs = streamed.output.integratedLufs;
    }
    if (plot)
    {
        AlbumPlotFigures figures;
        figures.targetLufs = targetLufs;
        // The pick's number is shared but its name is read for each song; the plot shows the first
        // song's.
        figures.pickName = songs.front().pickName;
        for (const auto& song : songs)
            figures.songs.push_back ({song.name, song.in.integratedLufs, song.aimedLufs, song.out.integratedLufs,
                                      song.fit.push, limitNote (song).isNotEmpty()});
        // Staged before the commit, so the plot belongs to the same set of outputs as the songs.
        stagePlot (outputs, plot->file, drawAlbumPlot (figures, *plot->theme));
    }
    outputs.commit();
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    // The outputs are measured as written, so the table tells of the files the album is made of.
    std::vector<double> outputLufs;
    for (auto& song : songs)
    {
        const InputFile written (song.output.getFullPathName().toStdString(), InputReading::once);
        // Replaces the whole of out, including the range and the true peak, which the render left
        // at their defaults.
        song.out = measureSong (*written.open());
        outputLufs.push_back (song.out.integratedLufs);
    }
    // The list must not be empty, which the check for at least one song at the top ensures.
    const auto loudnessSpread = [] (const std::vector<double>& lufs)
    { return *std::max_element (lufs.begin(), lufs.end()) - *std::min_element (lufs.begin(), lufs.end()); };
    // The spread alone can hide a song that moved in the middle. Inputs of -10, -13 and -18 with
    // outputs of -14, -18 and -22 both span 8 LU, yet the second song moved by 1 LU against the
    // loudest.
    const double spreadChange = albumSpreadChangeLu (inputLufs, outputLufs);

    if (commandLine.has ("json"))
    {
        juce::Array<juce::var> entries;
        for (const auto& song : songs)
        {
            // Worked out again from the measured output, so a song can lose or gain a note
            // compared with the plot. An empty note becomes null in the JSON.
            const auto note = limitNote (song);
            entries.add (
                JsonObject()
                    .set ("input", shownPath (fileFromArgument (song.argument)))
                    .set ("output", shownPath (song.output))
                    .set ("inputLufs", jsonNumber (song.in.integratedLufs, 2))
                    .set ("inputLraLu", jsonNumber (song.in.rangeLu, 2))
                    .set ("inputTruePeakDb", jsonNumber (song.in.truePeakDb, 2))
                    .set ("aimedLufs", jsonNumber (song.aimedLufs, 2))
                    .set ("outputLufs", jsonNumber (song.out.integratedLufs, 2))
                    .set ("outputLraLu", jsonNumber (song.out.rangeLu, 2))
                    .set ("outputTruePeakDb", jsonNumber (song.out.truePeakDb, 2))
                    .set ("outputMinusInputLu", jsonNumber (song.out.integratedLufs - song.in.integratedLufs, 2))
                    .set ("push", jsonNumber (song.fit.push, 4))
                    .set ("renders", song.fit.renders)
                    .set ("pushLimit", limitName (song.fit.limit))
                    .set ("pick", pickNumber)
                    .set ("pickName", song.pickName)
                    .set ("dither", ditherModeName (song.dither.applied))
                    .set ("note", note.isEmpty() ? juce::var() : juce::var (note))
                    .toVar());
        }
        // The one object on stdout; returning right after it keeps the text report out of the
        // JSON.
        printJson (JsonObject()
                       .set ("command", "listen")
                       .set ("album", true)
                       .set ("targetLufs", targetLufs)
                       .set ("pick", pickNumber)
                       .set ("songs", entries)
                       .set ("inputSpreadLu", jsonNumber (loudnessSpread (inputLufs), 2))
                       .set ("outputSpreadLu", jsonNumber (loudnessSpread (outputLufs), 2))
                       .set ("spreadChangeLu", jsonNumber (spreadChange, 2))
                       .set ("seconds", jsonNumber (seconds, 3))
                       .set ("plot", plot ? juce::var (shownPath (plot->file)) : juce::var())
                       .toVar());
        return 0;
    }

    Report report ("Aurvel listen --album");
    report.add ("songs", juce::String ((int) songs.size()) + " into " + shownPath (folder));
    report.add ("target", shortestGeneral (targetLufs) + " LUFS for the loudest song, the others as far below it as "
                                                         "their mixes were");
    report.add ("pick", juce::String (pickNumber) + " for every song, PUSH fitted on each whole song");
    report.add ("time", fixedDecimals (seconds, 2) + " s");
    if (plot)
        report.add ("plot", shownPath (plot->file) + "  (" + juce::String (AlbumPlotLayout::width) + " x " +
                                juce::String (AlbumPlotLayout::height) + " PNG)");
    report.print();

    // Starts at the length of the heading "SONG", so the column holds the heading even when each
    // name is shorter.
    int nameWidth = 4;
    for (const auto& song : songs)
        nameWidth = std::max (nameWidth, song.name.length());
    std::cout << "\n  " << juce::String ("SONG").paddedRight (' ', nameWidth)
              << "   IN LUFS  IN LRA  IN dBTP    AIM  OUT LUFS  OUT LRA  OUT dBTP  OUT-IN  PUSH  PICK\n";
    for (const auto& song : songs)
    {
        juce::String line;
        // The widths match the headings printed above, gaps included: "   IN LUFS" takes 10
        // characters, 2 from the gap after the name and 8 from the first column. Changing a
        // heading means changing its width here.
        line << "  " << song.name.paddedRight (' ', nameWidth) << "  "
             << column (fixedDecimals (song.in.integratedLufs, 1), 8) << column (fixedDecimals (song.in.rangeLu, 1), 8)
             << column (fixedDecimals (song.in.truePeakDb, 1), 9) << column (fixedDecimals (song.aimedLufs, 1), 7)
             << column (fixedDecimals (song.out.integratedLufs, 1), 10)
             << column (fixedDecimals (song.out.rangeLu, 1), 9) << column (fixedDecimals (song.out.truePeakDb, 1), 10)
             << column (formatSigned (song.out.integratedLufs - song.in.integratedLufs, 1), 8)
             << column (juce::String ((juce::int64) std::nearbyint (song.fit.push)) + "%", 6) << "  " << song.pickName;
        if (const auto note = limitNote (song); note.isNotEmpty())
            line << "  (" << note << ")";
        std::cout << line << "\n";
    }
    // Gives both views of the balance: the distance from loudest to quietest before and after, and
    // the largest move of a single song against the loudest.
    std::cout << "\n  loudness spread: " << fixedDecimals (loudnessSpread (inputLufs), 1) << " LU in, "
              << fixedDecimals (loudnessSpread (outputLufs), 1) << " LU out; the songs' distances to the loudest moved "
              << fixedDecimals (spreadChange, 2) << " LU at most\n"
              << std::flush;
    return 0;
}

} // namespace aurvel::cli
