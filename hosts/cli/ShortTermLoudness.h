#pragma once

// The loudest short-term loudness of a finished buffer: K-weighted, ungated, a 3 s window
// moved in 100 ms steps, as the product's meter shows it.

namespace aurvel::cli
{

// LUFS; -120 when there is nothing measurable. A buffer shorter than the window is measured whole.
double measureMaxShortTermLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate);

} // namespace aurvel::cli
