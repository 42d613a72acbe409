/*
 * Turns typed text into sample formats and files, refuses unsuitable outputs early and writes a
 * finished buffer in one go. checkOutputTarget has to come before writeAudioFile, because
 * AudioOutput takes every extension other than .flac as WAV. warnAboutInput alone keeps state
 * between calls: the warnings already told, shared by all threads.
 */
#include "AudioFileIO.h"

#include "AudioOutput.h"
#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <set>

namespace aurvel::cli
{
namespace
{
// JUCE takes the list split at semicolons and ignores case, so "OUT.WAV" passes too.
bool isWav (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave");
}

bool isFlac (const juce::File& file)
{
    return file.hasFileExtension ("flac");
}

} // namespace

SampleFormat parseSampleFormat (const std::string& text)
{
    if (text == "16")
        return SampleFormat::int16;
    if (text == "24")
        return SampleFormat::int24;
    if (text == "32f" || text == "32")
        return SampleFormat::float32;
    throw usageError ("--bits must be 16, 24 or 32f, not \"" + text + "\"");
}

juce::String describeSampleFormat (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16:
            return "16-bit";
        case SampleFormat::int24:
            return "24-bit";
        case SampleFormat::float32:
            return "32-bit float";
    }
    return {};
}

juce::File fileFromArgument (const std::string& path)
{
    // Without this, an empty name would resolve to the working directory itself.
    if (path.empty())
        throw usageError ("an empty file name was given");
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // The file system is asked only when the two paths are spelled differently.
    return a == b || platform::isSameFile (a, b);
}

void warnAboutInput (const juce::String& shownName, const AudioInput& input)
{
    // A command may open a file several times; each kind of warning about it is told once.
    static std::mutex lock;
    static std::set<juce::String> warned;
    const std::lock_guard<std::mutex> hold (lock);
    const auto tell = [&] (const char* kind, const juce::String& warning)
    {
        // An empty warning is not entered in the set, so a call made before there is anything to
        // tell does not use up the one telling. The kind is part of the key, so a file can get
        // both warnings.
        if (warning.isNotEmpty() && warned.insert (kind + shownName).second)
            std::cerr << "aurvel-cli: warning: " << warning << std::endl;
    };
    tell ("short ", describeShortfall (shownName, input));
    tell ("not finite ", describeNonFinite (shownName, input));
}

juce::File checkOutputTarget (const juce::File& file, SampleFormat format)
{
    if (!isWav (file) && !isFlac (file))
        throw usageError (quotedPath (file) + ": the output must end in .wav or .flac");
    if (isFlac (file) && format == SampleFormat::float32)
        throw usageError (quotedPath (file) + ": FLAC holds 16 or 24 bits, not 32-bit float");
    return checkOutputFile (file, "OUT (\"-\" for standard output)");
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     SampleFormat format)
{
    // The set is declared first, so it outlives the output staged in it. finish throws if the last
    // bytes or the header cannot be written, so commit is reached only after the file was written
    // and closed.
    OutputSet outputs;
    AudioOutput output (outputs, file, sampleRate, samples.getNumChannels(), format);
    output.write (samples, 0, samples.getNumSamples());
    output.finish();
    outputs.commit();
}

} // namespace aurvel::cli
