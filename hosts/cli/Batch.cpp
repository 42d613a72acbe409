/*
 * Starts one child process of this executable per song and gathers what each reports. runBatch
 * fills a vector of Song records and refuses clashing outputs before a child runs, then alternates
 * between start, which fills free job slots, and collect, which takes in one ended child. A map
 * from process id to song index ties that child to its record, and two scratch files per song
 * carry its output back. An exit code other than 0 marks the song, and so the batch, as failed.
 */
#include "Batch.h"

#include "AudioFileIO.h"
#include "CliError.h"
#include "FileNames.h"
#include "FileReading.h"
#include "JsonOutput.h"
#include "Platform.h"
#include "Report.h"
#include "StagedFile.h"
#include "SystemErrors.h"

#include <NumberFormat.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace aurvel::cli
{
namespace
{
// One song's record, set up by runBatch, launched by start and completed by collect. Its index in
// the vector names its scratch files, so song 0 uses 0.out and 0.err.
struct Song
{
    std::string input;
    juce::File output;
    int child = -1;
    juce::File stdoutFile, stderrFile;
    int exitCode = -1;
    juce::var json;
    juce::String error;
};

std::string selfPath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
}

// The child gets --json whatever request.json says, because collect parses its stdout.
// forwardOptions drops the user's own --json, so the child does not see it twice.
void start (Song& song, const BatchRequest& request)
{
    std::vector<std::string> arguments{selfPath(), request.command, song.input};
    if (request.outputOption.empty())
        arguments.push_back (song.output.getFullPathName().toStdString()); // startChild restores carried bytes
    else
        arguments.insert (arguments.end(), {request.outputOption, song.output.getFullPathName().toStdString()});
    arguments.insert (arguments.end(), request.forwarded.begin(), request.forwarded.end());
    arguments.push_back ("--json");

    song.child = platform::startChild (arguments, song.stdoutFile, song.stderrFile,
                                       song.output.getSiblingFile (stagedNameStart (song.output) + "*"));
    if (song.child < 0)
        throw CliError ("could not start a render for \"" +
                        printableName (juce::String::fromUTF8 (song.input.c_str())).toStdString() +
                        "\": " + describeOpenFailure (errno));
    watchChild (song.child);
}

// What a child wrote into one of its files; why not, in problem, when it cannot be read.
juce::String readChildOutput (const juce::File& file, juce::String& problem)
{
    const auto stream = openInputStream (file);
    if (stream == nullptr)
    {
        problem = describeOpenFailure (errno);
        return {};
    }
    return stream->readEntireStreamAsString();
}

// The child's JSON and its last line on stderr, which says why it failed.
void collect (Song& song, const platform::EndedChild& ended)
{
    forgetChild (song.child);
    song.exitCode = ended.exitCode;
    juce::String unread;
    // Text that is not JSON parses to a void value, and reading "error" from that gives an empty
    // string, so a crashed child needs no special case.
    song.json = juce::JSON::parse (readChildOutput (song.stdoutFile, unread));
    juce::StringArray lines;
    lines.addLines (readChildOutput (song.stderrFile, unread).trim());
    for (const auto& line : lines)
        if (line.contains ("warning:"))
            std::cerr << line << "\n";
    if (song.exitCode == 0)
        return;
    // The reason is sought in order: the JSON's error, an abnormal end, the last stderr line. With
    // no lines the index is -1, for which StringArray returns an empty string, and the exit code
    // then makes the message.
    song.error = song.json["error"].toString();
    if (song.error.isEmpty())
        song.error = ended.abnormalEnd.isNotEmpty() ? ended.abnormalEnd : lines[lines.size() - 1];
    if (song.error.isEmpty())
        song.error = "it ended with exit code " + juce::String (song.exitCode) +
                     (unread.isNotEmpty() ? " and its messages could not be read: " + unread : " and no message");
}

juce::String summaryOf (const Song& song)
{
    if (song.exitCode != 0)
        return "FAILED: " + song.error;
    const auto& j = song.json;
    const auto lufs = j.hasProperty ("outputLufs") ? (double) j["outputLufs"] : -120.0;
    const auto peak = j.hasProperty ("outputTruePeakDb") ? (double) j["outputTruePeakDb"] : -120.0;
    return fixedDecimals (lufs, 1) + " LUFS, " + fixedDecimals (peak, 2) + " dBTP  -> " + shownPath (song.output);
}
} // namespace

std::vector<OptionSpec> batchOptions()
{
    return {{"out-dir"}, {"jobs"}};
}

// Walks the raw arguments, keeps options as typed and leaves positionals out. An option is taken
// to consume the next argument unless it is json, is listed in forwardedFlags or has an inline
// value, so a flag meant for the children must be listed or it swallows its neighbour.
std::vector<std::string> forwardOptions (const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& notForwarded,
                                         const std::vector<std::string>& forwardedFlags)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& a = arguments[i];
        if (a.rfind ("--", 0) != 0 || a == "--")
            continue;
        // In "--bits=16" the '=' is at index 6, so 6 - 2 = 4 characters from index 2 give "bits";
        // without '=' the name runs to the end.
        const auto name = a.substr (2, a.find ('=') == std::string::npos ? std::string::npos : a.find ('=') - 2);
        const bool inlineValue = a.find ('=') != std::string::npos;
        const bool flag = name == "json";
        const bool forwardedFlag =
            std::find (forwardedFlags.begin(), forwardedFlags.end(), name) != forwardedFlags.end();
        const bool takesValue = !flag && !forwardedFlag && !inlineValue;
        const bool drop = std::find (notForwarded.begin(), notForwarded.end(), name) != notForwarded.end();
        if (!drop && !flag)
        {
            kept.push_back (a);
            if (takesValue && i + 1 < arguments.size())
                kept.push_back (arguments[i + 1]);
        }
        // A dropped option's value is skipped too; otherwise a value starting with "--" would be
        // examined as an option itself.
        if (takesValue)
            ++i;
    }
    return kept;
}

int parseJobs (const CommandLine& commandLine)
{
    // hardware_concurrency may return 0 when the count is unknown, which would leave no job slot.
    // The limit of 256 applies to a typed value, not to this default.
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    return commandLine.getValue ("jobs") ? parseInteger (*commandLine.getValue ("jobs"), "--jobs", 1, 256) : cores;
}

int runBatch (const BatchRequest& request)
{
    if (platform::kindOf (request.outDir) != platform::FileKind::folder)
        throw CliError (quotedPath (request.outDir) + ": --out-dir must name a folder");

    std::vector<Song> songs (request.inputs.size());
    std::set<juce::String> names;
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("aurvel-cli-batch-" + juce::String (platform::processId()));
    for (size_t i = 0; i < songs.size(); ++i)
    {
        songs[i].input = request.inputs[i];
        songs[i].output =
            request.outDir.getChildFile (fileFromArgument (request.inputs[i]).getFileNameWithoutExtension() + ".wav");
        // The extension is replaced, so a/song.wav and b/song.flac both lead to song.wav in the
        // folder; the second insert fails and the batch ends before a child has started.
        if (!names.insert (songs[i].output.getFullPathName()).second)
            throw usageError ("two inputs would both write " + quotedPath (songs[i].output) +
                              "; give them different names");
        if (isSameFile (songs[i].output, fileFromArgument (songs[i].input)))
            throw usageError (quotedPath (songs[i].output) + " would be its own output; choose another --out-dir");
        songs[i].stdoutFile = scratch.getChildFile (juce::String ((int) i) + ".out");
        songs[i].stderrFile = scratch.getChildFile (juce::String ((int) i) + ".err");
    }
    // A stopping signal removes the folder too; the songs' own processes remove what they staged.
    watchBatchFolder (scratch, (int) songs.size());
    if (!scratch.createDirectory())
        throw CliError ("could not make a folder for the batch in the temporary folder");
    // Also runs when start throws. The folder is deleted before the watch is dropped, so a
    // stopping signal during the deletion still finds it watched. It holds a reference, so scratch
    // must be declared first.
    const struct RemovedAtEnd
    {
        const juce::File& folder;
        ~RemovedAtEnd()
        {
            folder.deleteRecursively();
            watchBatchFolder ({}, 0);
        }
    } removedAtEnd{scratch};

    const int total = (int) songs.size();
    std::map<int, size_t> running;
    size_t next = 0;
    int finished = 0;
    // With 3 songs and 2 jobs, songs 0 and 1 start, the first to end is reported as [1/3], and its
    // slot goes to song 2. request.jobs must be at least 1, or no child would start.
    while (finished < total)
    {
        while (next < songs.size() && (int) running.size() < request.jobs)
        {
            start (songs[next], request);
            running[songs[next].child] = next;
            ++next;
        }
        const auto ended = platform::waitForAnyChild();
        // Songs not collected by now keep their initial exitCode of -1 and so count as failures
        // below.
        if (ended.processId < 0)
            break;
        const auto found = running.find (ended.processId);
        if (found == running.end())
            continue;
        auto& song = songs[found->second];
        running.erase (found);
        collect (song, ended);
        ++finished;
        std::cerr << "aurvel-cli " << request.command << ": [" << finished << "/" << total << "] "
                  << printableName (juce::String::fromUTF8 (song.input.c_str())) << ": " << summaryOf (song)
                  << std::endl;
    }

    int failures = 0;
    for (const auto& song : songs)
        failures += song.exitCode != 0 ? 1 : 0;

    if (request.json)
    {
        juce::Array<juce::var> results;
        // Results follow the order of the inputs, not of finishing. A failed child that still
        // printed an object is represented by that object.
        for (const auto& song : songs)
            results.add (song.json.isObject()
                             ? song.json
                             : JsonObject()
                                   .set ("command", juce::String (request.command))
                                   .set ("input", printableName (juce::String::fromUTF8 (song.input.c_str())))
                                   .set ("error", song.error)
                                   .set ("exitCode", song.exitCode)
                                   .toVar());
        printJson (results);
    }
    else
    {
        Report report ("Aurvel " + juce::String (request.command) + ", " + juce::String (total) +
                       (total == 1 ? " song" : " songs") + " on " + juce::String (request.jobs) +
                       (request.jobs == 1 ? " job" : " jobs"));
        for (const auto& song : songs)
            report.add (printableName (fileFromArgument (song.input).getFileName()), summaryOf (song));
        report.add ("done", juce::String (total - failures) + " of " + juce::String (total) +
                                (failures > 0 ? ", " + juce::String (failures) + " failed" : juce::String()));
        report.print();
    }
    return failures > 0 ? 1 : 0;
}

} // namespace aurvel::cli
