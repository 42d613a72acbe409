#pragma once

// listen IN... --album: every song LISTENed and PUSH fitted on the whole song, one pick style for all, the
// loudest song at the target and the others as far below it as their mixes were.

#include "CommandLine.h"

#include <vector>

namespace aurvel::cli
{

// Each song's aim: the target less how far its input sat below the loudest input.
std::vector<double> albumAims (const std::vector<double>& inputLufs, double targetLufs);

// The widest change, in LU, of a song's distance to the loudest song between the inputs and the outputs.
double albumSpreadChangeLu (const std::vector<double>& inputLufs, const std::vector<double>& outputLufs);

int runListenAlbum (const CommandLine& commandLine);

} // namespace aurvel::cli
