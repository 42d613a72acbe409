#pragma once

// Turns a song's profile and the user's current settings into its ten picks.

#include "Setting.h"
#include "SongProfile.h"

#include <array>
#include <vector>

namespace aurvel
{

// Half of the way back to the reference balance, AIR never cut by more than 1.5 dB.
std::array<float, numAnalysisBands> toneOffsetsDb (const SongProfile& profile) noexcept;

// A narrow song is widened, a wide one narrowed.
float widthBase (double sideToMidDb) noexcept;

// One pick per style, in style order; push stays the snapshot's until the fitting sets it.
std::vector<Pick> makePicks (const SongProfile& profile, const FactoryPreset& snapshot, int locks, double targetLufs);

} // namespace aurvel
