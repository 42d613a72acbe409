#pragma once

// True peak by 16-times windowed-sinc interpolation: a finer, independent look
// between the samples than any of the limiters under test use themselves.

#include <vector>

namespace peers
{

// Largest absolute interpolated value over all channels, linear.
double measureTruePeak16 (const std::vector<std::vector<float>>& channels);

} // namespace peers
