#pragma once

// How a rendered file lines up with a reference, and how far apart they are once lined up.

#include "WavFile.h"

namespace aurvel::wav
{

struct Comparison
{
    int lag = 0;                    // test frame i + lag holds reference frame i
    double largestDifference = 0.0; // over every channel and every frame both files hold at that lag
    long framesCompared = 0;
};

// The lag within +-maxLag at which the test best correlates with the reference, over all channels.
int bestLag (const Audio& reference, const Audio& test, int maxLag);

Comparison compareAt (const Audio& reference, const Audio& test, int lag);

// The first reference frame at which any channel differs from the test, lag frames later, by more than
// the tolerance; -1 when none does.
long firstDifference (const Audio& reference, const Audio& test, int lag, double tolerance);

// Where a channel first rises above the threshold, searching from a frame on; -1 when it never does.
long onset (const std::vector<float>& channel, long from, float threshold);

// The audio with this many frames of silence in front.
Audio withLeadingSilence (const Audio& audio, long frames);

} // namespace aurvel::wav
