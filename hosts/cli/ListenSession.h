#pragma once

// LISTEN through the processor's own path, as a user runs it in a host: requestListen, six
// seconds of the song through processBlock (which fills the capture), then the timer's
// updateListen until the background build has loaded the first pick.

#include "AudioInput.h"
#include "OfflineHost.h"

#include <PickJob.h>
#include <Setting.h>
#include <SongProfile.h>

namespace aurvel::cli
{

struct ListenOutcome
{
    bool picksBuilt = false;
    double buildSeconds = 0.0; // from the capture being full to the first pick loaded
};

// Plays the song from startSample (six seconds must follow) and waits for the build.
ListenOutcome listenThroughProcessor (AurvelProcessor& processor, OfflineHost& host,
                                      const juce::AudioBuffer<float>& song, int startSample);

// Frames LISTEN captures at this rate.
int listenCaptureFrames (double sampleRate);

// What a build receives from these frames: their own copy of the six seconds heard.
PickJob makeHeardJob (const juce::AudioBuffer<float>& song, int startSample, double sampleRate);

// The profile the build worked from: the song analysis run on the very frames the capture took.
SongProfile analyseHeardSong (const juce::AudioBuffer<float>& song, int startSample, double sampleRate);

// The frames from start on, fewer when the song ends first; none when it ends before start.
juce::AudioBuffer<float> readStretch (AudioInput& input, juce::int64 start, int frames);

// How steeply the six seconds' loudness rises with PUSH around the pick's own, in LU per percent: the first
// step of the whole-song fit, before it has a slope of its own.
double sixSecondPushSlope (const Pick& pick, const PickJob& job);

} // namespace aurvel::cli
