#pragma once

// The sample rates and block sizes at which the battery runs audio through an instance.

namespace aurvel::battery
{

inline constexpr double gridSampleRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
inline constexpr int gridBlockSizes[] = {1, 2, 17, 32, 64, 511, 512, 1024, 4096};

} // namespace aurvel::battery
