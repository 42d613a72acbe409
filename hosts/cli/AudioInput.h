#pragma once

// An audio file read from the start to the end in pieces, so that no command holds a whole song:
// the length is what the file really holds, not what a damaged or streamed header claims.

#include "FileNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>

namespace aurvel::cli
{

constexpr double lowestSampleRate = 22050.0;
constexpr double highestSampleRate = 192000.0;

class AudioInput
{
public:
    virtual ~AudioInput() = default;

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    const juce::String& getFormatName() const noexcept { return formatName; }

    // The frames the header announces; for a WAV streamed into a pipe, what the file holds.
    juce::int64 getDeclaredLength() const noexcept { return declaredLength; }

    // What is really there: known at opening for WAV and AIFF, and for FLAC once it is read to its end.
    juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }

    // Reads the next numFrames frames (or fewer, at the end) into dest from its frame 0; returns how many.
    // Samples that are not finite read as silence.
    int read (juce::AudioBuffer<float>& dest, int numFrames);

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
};

// WAV (also RF64 and 64-bit float), AIFF, FLAC or Ogg Vorbis; mono or stereo; 22050..192000 Hz.
// Throws CliError with a line that says what the file is when it cannot be read.
std::unique_ptr<AudioInput> openAudioInput (const juce::File& file);

// Throws the one-line refusal for a channel count or a rate the processor does not take.
void checkChannelsAndRate (const juce::File& file, int numChannels, double sampleRate);

// "... ends early: ..." when the file holds less than its header announces, or an empty string.
juce::String describeShortfall (const juce::File& file, const AudioInput& input);

} // namespace aurvel::cli
