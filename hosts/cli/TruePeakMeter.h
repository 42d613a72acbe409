#pragma once

// The true peak of a finished buffer: the largest magnitude of the samples and of the signal
// between them, read through the limiter's own 8-times polyphase interpolator.

namespace aurvel::cli
{

// Linear amplitude; 1.0 is full scale.
double measureTruePeak (const float* const* channels, int numChannels, int numSamples);

// Linear amplitude of the largest sample.
double measureSamplePeak (const float* const* channels, int numChannels, int numSamples);

} // namespace aurvel::cli
