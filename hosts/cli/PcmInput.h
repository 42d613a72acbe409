#pragma once

// Interleaved samples as WAV and AIFF store them, read from a stream in pieces and made floats: integers
// of 1 to 32 bits padded to whole bytes (left-justified), in either byte order, and 32- or 64-bit floats.

#include "AudioInput.h"

namespace aurvel::cli
{

struct PcmCoding
{
    int bits = 16;          // the significant bits of an integer (1 to 32), or 32 or 64 for a float
    int bytesPerSample = 2; // what each sample takes in the stream
    bool bigEndian = false;
    bool floating = false;
    bool offsetBinary = false; // unsigned, as 8-bit WAV stores its samples
};

struct PcmLayout
{
    PcmCoding coding;
    int channels = 0;
    double rate = 0.0;
    juce::int64 declaredFrames = 0;  // what the header announces
    juce::int64 availableFrames = 0; // what the file holds, as far as its size tells
    bool runsToEnd = false;          // a pipe whose audio ends where the pipe does
};

// The stream stands at the first frame; frames past what is declared and available are not read.
std::unique_ptr<AudioInput> makePcmInput (std::unique_ptr<juce::InputStream> stream, const PcmLayout& layout,
                                          const juce::String& formatName);

} // namespace aurvel::cli
