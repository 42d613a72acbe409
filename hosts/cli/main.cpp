// aurvel-cli: the command-line host. It drives the same processor a plug-in host drives.

#include "CliError.h"
#include "Commands.h"
#include "FileNames.h"
#include "JsonOutput.h"
#include "ParameterHelp.h"
#include "Platform.h"
#include "StagedFile.h"
#include "SystemErrors.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>

namespace
{
// The help around what the tables write: the loudness targets follow the first part, the tabs the
// second and the parameter ranges the third.
const char* const helpBeforeTargets =
    R"(aurvel-cli: Aurvel, the one-knob loudness and finishing processor, on the command line.

Commands:
  render IN OUT [SETTINGS] [--block N] [--bits 16|24|32f] [--dither none|tpdf|shaped]
                [--hear aurvel|before|same-loud] [--save-state FILE] [--plot FILE.png]
                [--json]
      Processes IN (WAV, AIFF, FLAC or Ogg; mono or stereo; 22050 to 192000 Hz) into
      OUT (.wav or .flac, 24-bit by default), aligned sample for sample with IN.
      --plot draws a 1600 x 900 PNG over the song's time: input and output short-term
      loudness against the -14, -11 and -8 marks, limiter and glue gain reduction, and
      the output's true peak against the ceiling, every 100 ms.
      IN "-" reads standard input and OUT "-" writes a WAV to standard output (the report
      then goes to stderr); a FIFO as IN is refused when no program writes into it in 10 s.
  render IN... --out-dir DIR [--jobs N] [SETTINGS] [--block N] [--bits 16|24|32f]
               [--dither none|tpdf|shaped] [--json]
      Renders every IN into DIR as NAME.wav, N at once (one per core by default); one line
      per song on stderr, then a table (or a JSON array). Exit 1 when any song failed.
  listen IN [SETTINGS] [--at SECONDS|auto] [--target )";

// Starts with the "]" that closes "[--target ", left open at the end of the first part: the list
// of targets is written between the two. An edit to either end must keep the bracket pair whole.
const char* const helpBeforeTabs = R"(]
            [--lock )";

// The same join again: "]" closes "[--lock " after the tab names. The text must end with the --set
// heading and its line break, as the parameter ranges are written straight after it.
const char* const helpBeforeParameters = R"(] [--whole-song] [--jobs N]
            [--pick N --out FILE] [--bits 16|24|32f] [--dither none|tpdf|shaped]
            [--plot FILE.png] [--json]
      LISTEN on six seconds of IN (by default the loudest) and the ten picks it builds;
      --pick renders one of them over the whole song and reports its loudness beside the
      pick's aim. --whole-song fits each pick's PUSH so that the whole song lands at its
      aim (within 0.2 LU, unless PUSH reaches 0 or 200 %), N picks at once (one per core
      by default). --plot draws a 1600 x 900 PNG of the song's tone in the five bands and
      of each pick's PUSH and landing loudness.
  listen IN... --out-dir DIR [--pick N] [--jobs N] [--whole-song] [SETTINGS]
               [--bits 16|24|32f] [--dither none|tpdf|shaped] [--json]
      Every song gets its own LISTEN and is rendered with its pick (1 by default) into DIR.
  listen IN... --album --out-dir DIR [--pick N] [--target -14|-11|-8] [SETTINGS]
               [--bits 16|24|32f] [--dither none|tpdf|shaped] [--plot FILE.png] [--json]
      Masters the songs as one album: each gets its LISTEN, pick N's style (1 by default)
      and its PUSH fitted on the whole song; the loudest song lands at the target and
      every other keeps the distance below it that its mix had. A table of each song's
      loudness, loudness range and true peak in and out, its PUSH and pick, and the
      album's spread; a song PUSH cannot bring to its aim says so. --plot draws each
      song's loudness before and after against the target.
  measure IN [--json]
      Integrated loudness, loudest short-term loudness, sample peak and true peak.
  presets [--json]
      The built-in presets (with their program numbers) and the user's presets.
  save-preset NAME [SETTINGS] [--json]
      Saves the settings as a user preset, listed by every Aurvel.
  demo-mix OUT [--rate 48000] [--seconds 20] [--bits 16|24|32f] [--json]
      Writes a synthesized raw mix at about -20 LUFS to try the processor on.

SETTINGS, applied in this order:
  --state FILE                a saved plug-in state (the bytes a host stores; see --save-state)
  --preset NAME | --program N | --user-preset NAME
  --set ID=VALUE              any number of times

Files: a file cut short is processed as far as it goes, with one warning line on stderr.
Dither: a 16- or 24-bit OUT of render and listen takes --dither none|tpdf|shaped: TPDF
(triangular noise two steps wide) by default at 16 bits, none at 24; shaped moves the
noise above 15 kHz at 44100 and 48000 Hz (TPDF at other rates, as the report says).
Digital silence, and samples already on the output's steps from the start or after a
silence, are written as they are; the same render writes the same file.
Exit codes: 0 done, 1 a file or the work failed, 2 the command line is wrong; with --json a
failure is also printed as {"command", "error", "exitCode"} on stdout.

Pictures: --plot-theme GOLD|ICE|RED|MINT|VIOLET|LIGHT colours a --plot in one of the
editor's themes (GOLD when not given).

Parameters for --set (raw values; choices by number or by name):
)";

// Builds the help by joining the three fixed parts with lists taken from the tables, so targets,
// tabs and ranges are not typed here a second time. trimEnd drops the line break after the last
// parameter, so that the note on names and loudness lands on that parameter's own line.
std::string helpText()
{
    // The target, last, also takes its loudness, which the table's choice texts do not say.
    return helpBeforeTargets + aurvel::cli::listLoudnessTargets ("|", "|").toStdString() + helpBeforeTabs +
           aurvel::cli::listTabIds (",", ",").toStdString() + helpBeforeParameters +
           aurvel::cli::describeParameterRanges (80).trimEnd().toStdString() +
           " (by name or by loudness: target=Loud, target=-11)\n";
}

// --json among the options, before any "--" that ends them.
bool asksForJson (const std::vector<std::string>& all)
{
    // Starts at 1 because all[0] is the command. "render a.wav --json" is found at i = 2, while
    // "measure -- --json" stops at i = 1 and gives false: after "--" the word is no longer an
    // option.
    for (size_t i = 1; i < all.size() && all[i] != "--"; ++i)
        if (all[i] == "--json")
            return true;
    return false;
}

// Texts that came from outside (an argument, a message naming one) with nothing that could drive the terminal.
std::string printable (const std::string& text)
{
    // The byte count is passed along, so the text is decoded as UTF-8 over its full length before
    // the unprintable parts are dealt with.
    return aurvel::cli::printableName (juce::String::fromUTF8 (text.data(), (int) text.size())).toStdString();
}

// A report that did not reach standard output (a closed pipe, a full disk) fails the command rather than
// passing unseen; the final flush repeats the failed write, so errno tells why.
int finishStandardOutput (const std::string& command, int exitCode)
{
    // Both tests are needed: fflush reports what fails now, while ferror still remembers a write
    // that failed earlier and left nothing to flush.
    if (std::fflush (stdout) == 0 && !std::ferror (stdout))
        return exitCode;
    // ferror sets no errno, so it can be 0 here; EIO then stands in, and the message still has a
    // reason to give.
    const int error = aurvel::cli::platform::writeErrorNumber (errno != 0 ? errno : EIO);
    std::cerr << "aurvel-cli " << command
              << ": standard output could not be written: " << aurvel::cli::describeWriteFailure (error) << "\n";
    // A command that had already failed keeps its own code: 2 stays 2, and only 0 turns into 1.
    return exitCode != 0 ? exitCode : 1;
}

using Command = int (*) (const aurvel::cli::Arguments&);

// Maps the exact command word to the function that runs it. The table is built on the first call
// and lives until the program ends, so the iterators main takes from it stay valid. A new command
// needs its entry here and its text in the help.
const std::map<std::string, Command>& commands()
{
    static const std::map<std::string, Command> table{
        {"render", aurvel::cli::runRender},   {"measure", aurvel::cli::runMeasure},
        {"presets", aurvel::cli::runPresets}, {"demo-mix", aurvel::cli::runDemoMix},
        {"listen", aurvel::cli::runListen},   {"save-preset", aurvel::cli::runSavePreset},
    };
    return table;
}
} // namespace

// Settles the cases that need no processor first (no arguments, help, version, unknown command),
// then sets up JUCE and runs the command. Paths that write a result to standard output leave
// through finishStandardOutput, so a lost report changes the exit code.
int main (int argc, char** argv)
{
    // Before anything opens a descriptor that could take the number of a closed standard stream.
    aurvel::cli::platform::openClosedStandardDescriptors();
    // Holds the arguments without the program's name: all[0] is the command word.
    const std::vector<std::string> all = aurvel::cli::platform::commandArguments (argc, argv);
    if (all.empty())
    {
        // Help nobody asked for goes to stderr with exit code 2, so a script reading standard
        // output does not take it for a result.
        std::cerr << helpText();
        return 2;
    }
    // Answered before JUCE is initialised below, so whatever helpText calls has to work without a
    // message thread.
    if (all[0] == "help" || all[0] == "--help" || all[0] == "-h")
    {
        std::cout << helpText();
        return finishStandardOutput (all[0], 0);
    }
    if (all[0] == "--version")
    {
        std::cout << "aurvel-cli " << JucePlugin_VersionString << "\n";
        return finishStandardOutput (all[0], 0);
    }

    const auto command = commands().find (all[0]);
    if (command == commands().end())
    {
        std::cerr << "aurvel-cli: unknown command \"" << printable (all[0]) << "\"; try aurvel-cli --help\n";
        return 2;
    }

    // In place before the command starts its work; the runs that only print a text have returned
    // by now.
    aurvel::cli::installSignalCleanup();

    // The processor's timer and parameter notifications need a message thread: this one.
    juce::ScopedJuceInitialiser_GUI framework;
    // The initialiser above lives until main returns, so what a command holds in its own scope is
    // destroyed before JUCE shuts down, also when it throws.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The code for any std::exception that is not a CliError; only a CliError replaces it.
    int exitCode = 1;
    std::string message;
    try
    {
        // The command gets what follows its name, an empty list when nothing does, and its return
        // value is the exit code unless the final flush fails.
        return finishStandardOutput (all[0], command->second ({all.begin() + 1, all.end()}));
    }
    catch (const aurvel::cli::CliError& error)
    {
        exitCode = error.getExitCode();
        message = printable (error.what());
    }
    catch (const std::exception& error)
    {
        message = printable (error.what());
    }

    // all[0] can be printed as it is: it matched a name in the table, so it holds nothing from
    // outside. The message may quote a file name and went through printable above.
    std::cerr << "aurvel-cli " << all[0] << ": " << message << "\n";
    // A script that asked for JSON parses every run, failed ones included.
    if (asksForJson (all))
        aurvel::cli::printJson (aurvel::cli::JsonObject()
                                    .set ("command", juce::String (all[0]))
                                    .set ("error", juce::String (message))
                                    .set ("exitCode", exitCode)
                                    .toVar());
    // The JSON failure may itself not reach standard output. That adds a line on stderr, and a
    // nonzero exitCode stays as the command set it.
    return finishStandardOutput (all[0], exitCode);
}
