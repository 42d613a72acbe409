#pragma once

// WAV read by the project itself, so that every header a real file carries is taken as it is meant:
// chunks in any order, RF64, a data size of 0xFFFFFFFF (written by tools that stream into a pipe) as
// "up to the end of the file", a file cut short, and 64-bit float samples.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start as a RIFF, RF64 or BW64 WAVE; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openWavInput (const juce::File& file);

// A WAV read from a stream that only goes forward (a pipe), from its first byte; its chunks must come before
// its audio. Throws CliError, naming it shownName, when it cannot be read.
std::unique_ptr<AudioInput> openWavStream (std::unique_ptr<juce::InputStream> stream, const std::string& shownName);

} // namespace aurvel::cli
