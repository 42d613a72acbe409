#pragma once

// An audio file read from the start to the end in pieces, so that no command holds a whole song:
// the length is what the file really holds, not what a damaged or streamed header claims.

#include "FileNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <memory>
#include <string>

namespace aurvel::cli
{

constexpr double lowestSampleRate = 22050.0;
constexpr double highestSampleRate = 192000.0;

// The length an input through a pipe gives until it ends, when nothing in it told the length before.
constexpr juce::int64 lengthUntilTheEnd = std::numeric_limits<juce::int64>::max() / 4;

class AudioInput
{
public:
    virtual ~AudioInput() = default;

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    const juce::String& getFormatName() const noexcept { return formatName; }

    // The frames the header announces; for a WAV whose size says "to the end", what the file holds (known
    // only once it is read to its end when it comes through a pipe).
    juce::int64 getDeclaredLength() const noexcept { return declaredLength; }

    // What is really there: known at opening for a WAV or AIFF file, and for FLAC, Ogg Vorbis and a WAV
    // through a pipe once it is read to its end.
    juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }

    // Reads the next numFrames frames (or fewer, at the end) into dest from its frame 0; returns how many.
    // Samples that are not finite read as silence, and are counted.
    int read (juce::AudioBuffer<float>& dest, int numFrames);

    // The NaN and infinite samples read so far.
    juce::int64 getNonFiniteSamples() const noexcept { return nonFiniteSamples; }

    // The frames read so far.
    juce::int64 getPosition() const noexcept { return position; }

protected:
    // Fills up to numFrames frames of every channel; returns how many, 0 at the end.
    virtual int readFrames (float* const* channels, int numFrames) = 0;

    int numChannels = 0;
    double sampleRate = 0.0;
    juce::String formatName;
    juce::int64 declaredLength = 0;
    juce::int64 lengthInSamples = 0;
    juce::int64 position = 0;

private:
    juce::int64 nonFiniteSamples = 0;
};

// WAV (also RF64 and 64-bit float), AIFF or AIFF-C, FLAC or Ogg Vorbis (chained too), told by the first bytes;
// mono or stereo; 22050..192000 Hz.
// Throws CliError with a line that says what the file is when it cannot be read.
std::unique_ptr<AudioInput> openAudioInput (const juce::File& file);

// The kinds of file a reader exists for, told by their first 64 bytes (zeros past a shorter file's end).
enum class Container
{
    wav,
    aiff,
    flac,
    oggVorbis,
    unknown
};
Container identifyContainer (const char (&head)[64]);

// The end of the sentence that refuses a file of that kind of first bytes: "is ..., which is not supported; ...".
std::string describeUnreadable (const char (&head)[64]);

// Throws the one-line refusal for a channel count or a rate the processor does not take.
void checkChannelsAndRate (const std::string& shownName, int numChannels, double sampleRate);

// "... ends early: ..." when the input holds less than its header announces, or an empty string;
// shownName is the path in double quotes, or standard input.
juce::String describeShortfall (const juce::String& shownName, const AudioInput& input);

// "... holds N samples that are not finite ..." when the input held NaN or infinite samples, or an empty string.
juce::String describeNonFinite (const juce::String& shownName, const AudioInput& input);

} // namespace aurvel::cli
