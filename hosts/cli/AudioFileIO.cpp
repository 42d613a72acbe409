#include "AudioFileIO.h"

#include "CliError.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

namespace aurvel::cli
{
namespace
{
std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

bool isWav (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave");
}

bool isFlac (const juce::File& file)
{
    return file.hasFileExtension ("flac");
}

int bitsFor (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16:
            return 16;
        case SampleFormat::int24:
            return 24;
        case SampleFormat::float32:
            return 32;
    }
    return 24;
}

void replaceNonFiniteWithSilence (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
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
    if (path.empty())
        throw usageError ("an empty file name was given");
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

AudioFile readAudioFile (const juce::File& file)
{
    if (!file.exists())
        throw CliError (quoted (file) + " does not exist");
    if (file.isDirectory())
        throw CliError (quoted (file) + " is a folder, not an audio file");

    if (auto stream = file.createInputStream(); stream == nullptr)
        throw CliError (quoted (file) + " cannot be read");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw CliError (quoted (file) + " is not a WAV, AIFF, FLAC or Ogg audio file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw CliError (quoted (file) + " has " + std::to_string (reader->numChannels) +
                        " channels; only mono and stereo are processed");

    if (!(reader->sampleRate >= lowestSampleRate && reader->sampleRate <= highestSampleRate))
        throw CliError (quoted (file) + " runs at " + juce::String (reader->sampleRate, 0).toStdString() +
                        " Hz; the rate must be between 22050 and 192000 Hz");

    if (reader->lengthInSamples <= 0)
        throw CliError (quoted (file) + " holds no audio");
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        throw CliError (quoted (file) + " is too long to process in one piece");

    AudioFile audio;
    audio.sampleRate = reader->sampleRate;
    audio.formatName = reader->getFormatName();
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (!reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        throw CliError (quoted (file) + " could not be read to the end");

    replaceNonFiniteWithSilence (audio.samples);
    return audio;
}

void checkOutputTarget (const juce::File& file, SampleFormat format)
{
    if (!isWav (file) && !isFlac (file))
        throw usageError (quoted (file) + ": the output must end in .wav or .flac");
    if (isFlac (file) && format == SampleFormat::float32)
        throw usageError (quoted (file) + ": FLAC holds 16 or 24 bits, not 32-bit float");
    if (file.isDirectory())
        throw CliError (quoted (file) + " is a folder");
    if (!file.getParentDirectory().isDirectory())
        throw CliError (quoted (file) + ": the folder " + quoted (file.getParentDirectory()) + " does not exist");
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     SampleFormat format)
{
    checkOutputTarget (file, format);

    // The temporary file is deleted by its destructor unless it replaced the target.
    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw CliError (quoted (file) + " cannot be written");

        std::unique_ptr<juce::AudioFormat> audioFormat;
        if (isFlac (file))
            audioFormat = std::make_unique<juce::FlacAudioFormat>();
        else
            audioFormat = std::make_unique<juce::WavAudioFormat>();

        std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
            stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsFor (format), {}, 0));
        if (writer == nullptr)
            throw CliError (quoted (file) + ": " + audioFormat->getFormatName().toStdString() + " cannot hold " +
                            std::to_string (samples.getNumChannels()) + " channels at " +
                            juce::String (sampleRate, 0).toStdString() + " Hz");
        stream.release(); // the writer owns it now

        if (!writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            throw CliError (quoted (file) + " could not be written to the end");
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        throw CliError (quoted (file) + " could not be replaced");
}

} // namespace aurvel::cli
