#pragma once

// What the command-line tests share: a scratch folder, test audio files, and running the built aurvel-cli.

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace aurvel::cli::test
{

// The temporary folder of this test process, which every program it starts gets as TMPDIR (and TEMP, TMP).
juce::File temporaryFolderOfTheseTests();

// A fresh folder under this test process's temporary folder, deleted with everything in it at the end of the test.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder; }

    // Names of every file in the folder, sorted.
    juce::StringArray listFiles() const;

private:
    juce::File folder;
};

struct DecodedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    juce::String formatName;
};

// Writes a WAV file of 16, 24 or 32 (float) bits; any channel count and rate the format can describe.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits = 32);

// Writes with a given format object (AIFF, FLAC, Ogg Vorbis).
void writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& samples,
                      double sampleRate, int bits);

DecodedAudio readAudio (const juce::File& file);

// Deterministic test music: noise and a few sines at moderate level, different in each channel.
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate);

// A sine of the given amplitude and phase (radians) in every listed channel.
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double hz, double amplitude,
                                   double phase = 0.0);

struct CliResult
{
    int exitCode = -1;
    std::string out;
    std::string err;

    juce::var json() const;
};

// Runs the aurvel-cli that this build made, with stdin closed, and waits for it. HOME is the given folder,
// or else one scratch folder for the whole test run, so user presets never touch the real documents folder.
CliResult runCli (const std::vector<std::string>& arguments, const juce::File& home = {});

// The same with standard input read from a file, and standard output kept as bytes in out; environment
// ("NAME=value ...", shell-quoted) is set last, over what the run is given.
CliResult runCliWithInput (const std::vector<std::string>& arguments, const juce::File& standardInput,
                           const std::string& environment = {});

// The same with the shell's file-size limit (RLIMIT_FSIZE) set first, standing in for a disk that fills up.
CliResult runCliWithFileSizeLimit (const std::vector<std::string>& arguments, juce::int64 limitBytes);

// A run set up the way only a shell can: prelude runs first in the program's own shell ("ulimit -n 4; "); the
// redirections replace those of standard input and output ("<&-" closes it, "> /dev/full"; "| true" sends
// standard output into a pipe whose reader is gone); TMPDIR and HOME are the given folders. A run that hangs is ended
// after a minute, so a test fails rather than waits.
struct ShellRun
{
    std::string prelude;
    std::string inputRedirection = "< /dev/null";
    std::string outputRedirection; // empty: captured into out
    juce::File temporaryFolder;
    juce::File home; // default: the one shared by the test run
};
CliResult runCliInShell (const std::vector<std::string>& arguments, const ShellRun& run);

std::string path (const juce::File& file);

// Every entry of the folder, hidden ones included, sorted: what a command must leave as it found it.
std::vector<std::string> entriesOf (const juce::File& folder);

// The largest absolute difference between two buffers of the same shape.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

} // namespace aurvel::cli::test
