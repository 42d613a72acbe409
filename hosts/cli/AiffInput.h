#pragma once

// AIFF and AIFF-C read by the project itself: any sample size from 1 to 32 bits (each sample padded to
// whole bytes, left-justified), big- or little-endian integers and 32- or 64-bit float, a file cut short.

#include "AudioInput.h"

namespace aurvel::cli
{

// Null when the file does not start as a FORM of AIFF or AIFC; throws CliError when it does but cannot be read.
std::unique_ptr<AudioInput> openAiffInput (const juce::File& file);

} // namespace aurvel::cli
