#pragma once

// The texts of the status line and the report of a loaded pick.

#include "Setting.h"

namespace aurvel
{

namespace statusTexts
{
inline constexpr const char* tooQuiet = "TOO QUIET TO SET ANYTHING. PLAY THE LOUD PART, THEN LISTEN";
inline constexpr const char* building = "BUILDING 10 PICKS FOR THIS SONG...";
inline constexpr const char* pressPlay = "PRESS PLAY FIRST, THEN LISTEN";
inline constexpr const char* couldNotBuild = "COULD NOT BUILD THE PICKS. TRY LISTEN AGAIN";
} // namespace statusTexts

// From this push (percent) on, a pick reports that the song cannot go louder.
constexpr float asLoudAsItGoesPush = 199.0f;

// "(ALREADY LOUDER THAN -14)": what a pick whose PUSH is at its floor says after the loudness it lands at.
juce::String alreadyLouderText (double aimedLufs);

// "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 87% LANDS IT AT -14", with the loudest picks marked;
// a song already louder than the aim: "PUSH 0% LANDS IT AT -10.1 (ALREADY LOUDER THAN -14)".
juce::String formatPickReport (double heardLufs, int pickIndex, int numPicks, const Pick& pick);

} // namespace aurvel
