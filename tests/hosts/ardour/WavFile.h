#pragma once

// Just enough of the WAV format for the host checks: PCM and float in, 32-bit float out.

#include <string>
#include <vector>

namespace aurvel::wav
{

struct Audio
{
    int sampleRate = 0;
    std::vector<std::vector<float>> channels; // channels[c][frame]

    int numChannels() const { return (int) channels.size(); }
    long numFrames() const { return channels.empty() ? 0 : (long) channels.front().size(); }
};

// PCM 16/24/32-bit or float 32/64-bit, plain or extensible; returns false and sets error otherwise.
bool read (const std::string& path, Audio& audio, std::string& error);

// 32-bit float, interleaved.
bool write (const std::string& path, const Audio& audio, std::string& error);

} // namespace aurvel::wav
