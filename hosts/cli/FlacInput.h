#pragma once

// FLAC decoded frame by frame, so that a file cut short ends where its audio ends instead of being
// padded with silence up to the length its header announces.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start with the FLAC marker; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openFlacInput (const juce::File& file);

// The same from a stream that only goes forward (a pipe), from its first byte. A stream whose header gives no
// length (as an encoder writing into a pipe leaves it) is as long as it turns out to be, in a file too.
std::unique_ptr<AudioInput> openFlacStream (std::unique_ptr<juce::InputStream> stream, const std::string& shownName);

} // namespace aurvel::cli
