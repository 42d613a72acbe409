#pragma once

// Short-term loudness of a finished buffer: K-weighted, ungated, over a window moved in
// 100 ms steps, as the product's meter shows it (with a 3 s window).

namespace aurvel::cli
{

// The loudest 3 s, in LUFS; -120 when there is nothing measurable. A buffer shorter than the window is measured whole.
double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate);

// The first sample of the loudest stretch of the given length, on a 100 ms grid; 0 when the buffer is not longer.
int findLoudestStretch (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                        double stretchSeconds);

} // namespace aurvel::cli
