#pragma once

// Ogg Vorbis decoded through libvorbisfile, every chained stream of a file (streams concatenated, as
// recorders that restart and `cat` make them) one after the other, as long as they share a rate and
// a channel count.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start with an Ogg page; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openOggInput (const juce::File& file);

} // namespace aurvel::cli
