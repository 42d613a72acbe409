#pragma once

// Reading the audio files the CLI accepts and writing its results without ever leaving a partial file.

#include "AudioInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace aurvel::cli
{

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::String formatName;
};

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

// The whole of what openAudioInput reads, with the warning line on stderr when the file ends early.
AudioFile readAudioFile (const juce::File& file);

// Prints "aurvel-cli: warning: ... ends early ..." on stderr once the input is read to its end, if it did.
void warnIfEndedEarly (const juce::File& file, const AudioInput& input);

// Refuses what writeAudioFile could not write, before any work is done: the extension, the folder, the format.
void checkOutputTarget (const juce::File& file, SampleFormat format);

// WAV or FLAC by extension. Writes a temporary file beside the target and renames it over the target.
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     SampleFormat format);

} // namespace aurvel::cli
