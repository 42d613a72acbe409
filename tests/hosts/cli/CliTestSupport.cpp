/*
 * Runs the command line program through a shell for the tests, and makes, writes and reads the
 * audio they feed it. Each run builds one command string, sends stdout and stderr to files in a
 * scratch folder and copies them into a CliResult before that folder is deleted. Scratch folders
 * lie in the process's own temporary folder, which a static object sets up through the
 * environment; JUCE and the programs started later pick it up from there. Runs that name no home
 * folder share one for the life of the process.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace aurvel::cli::test
{
namespace
{
// Every test process (CTest runs one per test) gets a temporary folder of its own, set as TMPDIR (TEMP and
// TMP for Windows programs) before anything runs, so the programs it starts stage and spool there and a
// test that looks for leftovers sees only its own, never another run's on the same machine.
struct OwnTemporaryFolder
{
    // Stays empty when the folder could not be made. The environment is then left alone and the
    // destructor deletes nothing.
    std::string path;

    OwnTemporaryFolder()
    {
        const char* system = std::getenv ("TMPDIR");
        std::string pattern =
            std::string (system != nullptr && *system != 0 ? system : "/tmp") + "/aurvel-tests-XXXXXX";
        // mkdtemp replaces the six X characters in place and creates the folder, so the buffer has
        // to be writable and `pattern` holds the real path afterwards.
        if (::mkdtemp (pattern.data()) == nullptr)
            return;
        path = pattern;
        for (const char* name : {"TMPDIR", "TEMP", "TMP"})
            ::setenv (name, path.c_str(), 1);
    }

    // Runs at process exit. The shared home folder is a static made later, during a test, so it is
    // destroyed first, while its parent still exists.
    ~OwnTemporaryFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all (path);
    }
};
const OwnTemporaryFolder ownTemporaryFolder;
} // namespace

juce::File temporaryFolderOfTheseTests()
{
    return juce::File (juce::String (ownTemporaryFolder.path));
}

ScratchFolder::ScratchFolder()
{
    // CTest runs each test in its own process, many at once: the process id keeps their folders apart.
    static int made = 0;
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The counter separates folders within one process. The loop also passes over a name that is
    // already taken, for instance by an earlier process that had the same id.
    do
        folder = temp.getChildFile ("aurvel-cli-test-" + juce::String ((int) getpid()) + "-" + juce::String (made++));
    while (folder.exists());
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

// Directory order is not defined, so the names are sorted to let a test compare a listing from
// before a run with one from after it.
juce::StringArray ScratchFolder::listFiles() const
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// The ASSERT macros return from this helper only. The failure is recorded, but the calling test
// carries on unless it checks for it.
void writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& samples,
                      double sampleRate, int bits)
{
    // A JUCE output stream on an existing file starts at its end, so without this the new audio
    // would land behind the old.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    // For formats with quality options the last one in the list is used; the others get 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {},
                                format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() - 1));
    ASSERT_NE (writer, nullptr) << "cannot write " << file.getFullPathName();
    // Once a writer exists it owns the stream, so the pointer must be given up here or the stream
    // would be deleted twice. When no writer is made, ownership stays with `stream`, which is why
    // this comes after the check.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    juce::WavAudioFormat wav;
    writeWithFormat (wav, file, samples, sampleRate, bits);
}

// An unreadable file is reported as a non-fatal failure, because a function that returns a value
// cannot use ASSERT. The caller then gets a default DecodedAudio.
DecodedAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    DecodedAudio audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return audio;
    }
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = reader->bitsPerSample;
    audio.formatName = reader->getFormatName();
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// The fixed seed makes repeated calls give the same samples. Channels differ in their low tone
// (110 Hz in the first, 140 Hz in the second), in the phase of the 1500 Hz tone and in their
// noise, so swapped or merged channels show up. The three parts add up to at most 0.6, well clear
// of clipping.
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            samples[i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 30.0 * c) * t) +
                                  0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1500.0 * t + c) +
                                  0.1 * noise (random));
        }
    }
    return buffer;
}

// Every channel gets the same wave. The phase is in radians, so pi / 2 starts it at its peak.
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double hz, double amplitude,
                                   double phase)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (
                c, i,
                (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate + phase)));
    return buffer;
}

// Both checks are non-fatal, so after a failure the caller still receives whatever was parsed and
// should test it before relying on its fields.
juce::var CliResult::json() const
{
    juce::var parsed;
    const auto result = juce::JSON::parse (juce::String (out), parsed);
    EXPECT_TRUE (result.wasOk()) << "not JSON: " << out;
    EXPECT_TRUE (parsed.isObject()) << "not one JSON object: " << out;
    return parsed;
}

std::string path (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::vector<std::string> entriesOf (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (path (folder)))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

namespace
{
// Between single quotes the shell treats only the quote itself as special. Each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument
// becomes '' and is not lost.
std::string shellQuoted (const std::string& text)
{
    std::string quoted = "'";
    for (char ch : text)
        quoted += ch == '\'' ? std::string ("'\\''") : std::string (1, ch);
    return quoted + "'";
}

// A process ended by a signal gets 128 plus the signal number, as a shell reports it: signal 11
// gives 139.
CliResult readCapture (int status, const juce::File& outFile, const juce::File& errFile)
{
    CliResult result;
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    juce::MemoryBlock bytes; // as they came: with OUT "-" they are audio
    outFile.loadFileAsData (bytes);
    result.out.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
    result.err = errFile.loadFileAsString().toStdString();
    return result;
}

// Created on first use and kept until the process ends, so what one run stores under HOME is there
// for the next. A test that needs an empty home passes its own.
const juce::File& sharedHome()
{
    static const ScratchFolder home;
    return home.get();
}

// `prelude` and `environment` go into the command unquoted, so that they can hold shell syntax or
// several NAME=value pairs; the caller must quote whatever needs it. Paths and arguments are
// quoted here.
CliResult runCliAfter (const std::string& prelude, const std::vector<std::string>& arguments, const juce::File& home,
                       const juce::File& standardInput = {}, const std::string& environment = {})
{
    ScratchFolder capture;
    const auto outFile = capture.file ("stdout");
    const auto errFile = capture.file ("stderr");

    const auto quote = shellQuoted;
    std::string command = prelude + "HOME=" + quote (path (home == juce::File() ? sharedHome() : home)) + " " +
                          environment + " " + quote (AURVEL_CLI_PATH);
    for (const auto& argument : arguments)
        command += " " + quote (argument);
    // Without an input file the program reads /dev/null, so it meets the end of input at once and
    // never waits on a terminal.
    command += " < " + (standardInput == juce::File() ? std::string ("/dev/null") : quote (path (standardInput))) +
               " > " + quote (path (outFile)) + " 2> " + quote (path (errFile));

    return readCapture (std::system (command.c_str()), outFile, errFile);
}

} // namespace

CliResult runCliInShell (const std::vector<std::string>& arguments, const ShellRun& run)
{
    ScratchFolder capture;
    const auto outFile = capture.file ("stdout");
    const auto errFile = capture.file ("stderr");
    const auto statusFile = capture.file ("status");
    // True only when the redirection begins with the bar.
    const bool toPipe = run.outputRedirection.rfind ("|", 0) == 0;

    // The redirections and the exit status are the outer shell's: the program's own shell may be left with too
    // few descriptors to make them.
    std::string command = "{ ( " + run.prelude + " exec timeout 60 env HOME=" +
                          shellQuoted (path (run.home == juce::File() ? sharedHome() : run.home)) +
                          " TMPDIR=" + shellQuoted (path (run.temporaryFolder)) + " " + shellQuoted (AURVEL_CLI_PATH);
    for (const auto& argument : arguments)
        command += " " + shellQuoted (argument);
    // With no redirection stdout goes to the capture file, and any other than a pipe is used as
    // given. A pipe is added after the closing brace, so the status saved inside the braces is the
    // program's and not that of the command it feeds.
    command += " ) " + run.inputRedirection + " " +
               (run.outputRedirection.empty() ? "> " + shellQuoted (path (outFile))
                : toPipe                      ? std::string()
                                              : run.outputRedirection) +
               " 2> " + shellQuoted (path (errFile)) + "; echo $? > " + shellQuoted (path (statusFile)) + "; } " +
               (toPipe ? run.outputRedirection : std::string());
    std::system (command.c_str());

    // The zero is a placeholder that the next line replaces with the status the shell wrote down.
    // A run stopped after its 60 seconds shows up as 124, the code `timeout` uses.
    auto result = readCapture (0, outFile, errFile);
    result.exitCode = statusFile.loadFileAsString().trim().getIntValue();
    return result;
}

CliResult runCli (const std::vector<std::string>& arguments, const juce::File& home)
{
    return runCliAfter ({}, arguments, home);
}

CliResult runCliWithInput (const std::vector<std::string>& arguments, const juce::File& standardInput,
                           const std::string& environment)
{
    return runCliAfter ({}, arguments, {}, standardInput, environment);
}

// The division rounds down: 100000 bytes become 195 blocks, or 99840 bytes. The limit is set in
// the shell that then starts the program, so it holds for each file the program writes, the
// captured output included.
CliResult runCliWithFileSizeLimit (const std::vector<std::string>& arguments, juce::int64 limitBytes)
{
    // The shell's limit counts blocks of 512 bytes.
    return runCliAfter ("ulimit -f " + std::to_string (limitBytes / 512) + "; ", arguments, {});
}

// Looks only at the channels and frames both buffers have, and gives 0 when they share none. A
// test that cares about length or channel count has to compare those separately.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

} // namespace aurvel::cli::test
