#pragma once

// The test signal fed to hosts and the command line alike, so that their renders can be compared.

#include "WavFile.h"

namespace aurvel::wav
{

// Three seconds of stereo: clicks on the left at 0.5 s and on the right at 0.6 s (the loudest
// samples, for measuring the delay), tones of 1 kHz left and 1.5 kHz right at -20 dBFS from
// 1.0 s to 2.5 s, then half a second of noise that drives the dynamics, different per channel.
Audio makeStimulus (int sampleRate);

} // namespace aurvel::wav
