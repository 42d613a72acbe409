#pragma once

namespace aurvel
{

// Gated integrated loudness in LUFS of a finished buffer, or -120 when nothing is measurable.
// Pure: reads its input only, keeps no state, safe on several threads at once.
double measureLoudness (const float* const* channels, int numChannels, int numSamples, double sampleRate);

} // namespace aurvel
