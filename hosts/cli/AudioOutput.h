#pragma once

// A WAV or FLAC result written piece by piece into a staged file of an OutputSet: every write, the header
// patched at the end and the close are checked before the set renames the file over the target, so a full
// disk or a file-size limit leaves the old target and no partial file. WAV past 4 GiB becomes RF64.
// A WAV for standard output streams as it is rendered: the sizes are patched at the end when standard output
// is a file, and written as unknown (0xFFFFFFFF) otherwise, the way streaming WAV writers do.

#include "AudioFileIO.h"
#include "Dither.h"
#include "OutputSet.h"

#include <vector>

namespace aurvel::cli
{

class AudioOutput
{
public:
    // A target that checkOutputTarget passed, staged in outputs; throws CliError when it cannot be opened.
    AudioOutput (OutputSet& outputs, const juce::File& target, double sampleRate, int numChannels, SampleFormat format);
    // A WAV streamed to the descriptor, which it closes at the end.
    AudioOutput (int descriptor, double sampleRate, int numChannels, SampleFormat format);
    ~AudioOutput();

    // The dither that quantize applies to a 16- or 24-bit file (none until set); float files are never dithered.
    void setDither (DitherMode mode, double sampleRate) noexcept;

    // Puts the first numFrames frames of block on the file's grid in place, with the dither, so that what is
    // measured afterwards is what the file holds; the blocks go in the order they are written.
    void quantize (juce::AudioBuffer<float>& block, int numFrames) noexcept;

    // Appends numFrames frames of block from startFrame on; throws CliError when the disk takes less.
    void write (const juce::AudioBuffer<float>& block, int startFrame, int numFrames);

    // Finishes the file, every byte checked; a staged one is put in place by its set's commit.
    void finish();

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

    void openWriter (bool flac, double sampleRate, int numChannels);
    bool writeGridSteps (const juce::AudioBuffer<float>& block, int startFrame, int numFrames);
    [[noreturn]] void fail (const std::string& what) const;

    std::string shownName; // the target's path in quotes, or "standard output"
    SampleFormat format;
    WriteStatus status;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 clippedSamples = 0;
    OutputDither dither;
    bool dithered = false;
    std::vector<int> gridSteps; // a dithered block as the integers the file holds
};

} // namespace aurvel::cli
