#pragma once

// FLAC decoded frame by frame, so that a file cut short ends where its audio ends instead of being
// padded with silence up to the length its header announces.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start with the FLAC marker; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openFlacInput (const juce::File& file);

} // namespace aurvel::cli
