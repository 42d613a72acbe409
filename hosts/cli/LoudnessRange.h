#pragma once

// Loudness range: how far a song's loudness moves, read from the spread of its short-term loudness.
// Windows of 3 s moved in 100 ms steps, gated at -70 LUFS and then 20 LU below their mean power; the
// range is the distance from the 10th to the 95th percentile of what is left.

#include <vector>

namespace aurvel::cli
{

// In LU, from the steps a LoudnessMeter sums; 0 when fewer than one window or nothing passes the gates.
double loudnessRangeLu (const std::vector<double>& stepEnergies, int stepSamples);

} // namespace aurvel::cli
