#pragma once

// The output formats, file names as typed, and the warning for an input that ends early.

#include "AudioInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace aurvel::cli
{

enum class SampleFormat
{
    int16,
    int24,
    float32
};

// "16", "24" or "32f".
SampleFormat parseSampleFormat (const std::string& text);
juce::String describeSampleFormat (SampleFormat format);

// A path as typed, resolved against the working directory.
juce::File fileFromArgument (const std::string& path);

// True when both paths name one file, also through links or different spellings.
bool isSameFile (const juce::File& a, const juce::File& b);

// Once the input is read to its end: "aurvel-cli: warning: ..." on stderr if it ended early and if it held
// samples that are not finite, each told once for a name however often it was opened.
void warnAboutInput (const juce::String& shownName, const AudioInput& input);

// Refuses what writeAudioFile could not write, before any work is done: the extension, the format, and what
// checkOutputFile refuses; the file to write, which is the one a link names.
juce::File checkOutputTarget (const juce::File& file, SampleFormat format);

// A whole buffer through AudioOutput, WAV or FLAC by extension, to a target checkOutputTarget passed.
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     SampleFormat format);

} // namespace aurvel::cli
