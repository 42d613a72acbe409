#pragma once

// A WAV or FLAC result written piece by piece into a staged file: every write, the header patched
// at the end and the final flush are checked before the file takes the target's name, so a full disk
// or a file-size limit leaves the old target and no partial file. WAV past 4 GiB becomes RF64.

#include "AudioFileIO.h"
#include "StagedFile.h"

namespace aurvel::cli
{

class AudioOutput
{
public:
    // Refuses what checkOutputTarget refuses; throws CliError when the staged file cannot be opened.
    AudioOutput (const juce::File& target, double sampleRate, int numChannels, SampleFormat format);
    ~AudioOutput();

    // Appends numFrames frames of block from startFrame on; throws CliError when the disk takes less.
    void write (const juce::AudioBuffer<float>& block, int startFrame, int numFrames);

    // Finishes the file and puts it in place of the target.
    void commit();

    bool clipsAtFullScale() const noexcept { return format != SampleFormat::float32; }

    // Samples beyond full scale, which a 16- or 24-bit file holds clipped to it; always 0 for float.
    juce::int64 getClippedSamples() const noexcept { return clippedSamples; }

private:
    class DescriptorStream;

    // Outlives the stream the writer owns, so a failure while the writer patches its header is still seen.
    struct WriteStatus
    {
        int descriptor = -1;
        std::string error; // empty while every byte has gone out
    };

    [[noreturn]] void fail (const std::string& what) const;

    juce::File target;
    SampleFormat format;
    StagedFile staged;
    WriteStatus status;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 clippedSamples = 0;
};

} // namespace aurvel::cli
