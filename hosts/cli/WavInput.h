#pragma once

// WAV read by the project itself, so that every header a real file carries is taken as it is meant:
// chunks in any order, RF64, a data size of 0xFFFFFFFF (written by tools that stream into a pipe) as
// "up to the end of the file", a file cut short, and 64-bit float samples.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start as a RIFF, RF64 or BW64 WAVE; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openWavInput (const juce::File& file);

} // namespace aurvel::cli
