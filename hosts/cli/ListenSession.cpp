#include "ListenSession.h"

#include "CliError.h"

#include <algorithm>

#include <ParameterTable.h>
#include <PickJob.h>
#include <PickRender.h>
#include <SongAnalysis.h>
#include <StatusLine.h>

namespace aurvel::cli
{
namespace
{
// A build renders about 110 six-second trials; even a slow machine finishes in well under this.
constexpr double longestBuildSeconds = 600.0;
} // namespace

int listenCaptureFrames (double sampleRate)
{
    return (int) (6.0 * sampleRate);
}

PickJob makeHeardJob (const juce::AudioBuffer<float>& song, int startSample, double sampleRate)
{
    PickJob job;
    job.channels = song.getNumChannels();
    job.sampleRate = sampleRate;
    job.length = std::clamp (listenCaptureFrames (sampleRate), 0, std::max (0, song.getNumSamples() - startSample));
    for (int c = 0; c < std::min (2, job.channels); ++c)
        job.capture[c].assign (song.getReadPointer (c, startSample), song.getReadPointer (c, startSample) + job.length);
    return job;
}

SongProfile analyseHeardSong (const juce::AudioBuffer<float>& song, int startSample, double sampleRate)
{
    return analyseSong (makeHeardJob (song, startSample, sampleRate));
}

ListenOutcome listenThroughProcessor (AurvelProcessor& processor, OfflineHost& host,
                                      const juce::AudioBuffer<float>& song, int startSample)
{
    processor.requestListen();

    // The capture starts with the first block after the request and takes exactly its capacity, however the
    // blocks are cut; whole blocks past it keep the processor running as a playing host would.
    const int frames = listenCaptureFrames (host.getSampleRate());
    host.process (song, startSample, frames, {});

    if (processor.getListen().snapshot().listening)
        throw CliError ("the capture did not fill; the processor took fewer frames than it asked for");

    ListenOutcome outcome;
    const double started = juce::Time::getMillisecondCounterHiRes();
    auto& pump = host.getMessagePump();

    // The processor's own timer may take a step too while the loop services the messages; both run on this thread.
    for (;;)
    {
        processor.updateListen();

        const auto listen = processor.getListen().snapshot();
        if (!listen.building && !listen.captureWaiting)
        {
            outcome.picksBuilt = listen.numPicks > 0 && listen.currentPick >= 0;
            if (outcome.picksBuilt || listen.status != juce::String (statusTexts::building))
                break;
        }

        if ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 > longestBuildSeconds)
            throw CliError ("the picks were not built within " + std::to_string ((int) longestBuildSeconds) + " s");

        pump.serviceNow();
        juce::Thread::sleep (5);
    }

    outcome.buildSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return outcome;
}

juce::AudioBuffer<float> readStretch (AudioInput& input, juce::int64 start, int frames)
{
    juce::AudioBuffer<float> stretch (input.getNumChannels(), frames);
    for (juce::int64 skipped = 0; skipped < start;)
    {
        const int got = input.read (stretch, (int) std::min<juce::int64> (frames, start - skipped));
        if (got <= 0)
            return {};
        skipped += got;
    }
    const int got = input.read (stretch, frames);
    stretch.setSize (input.getNumChannels(), got, true);
    return stretch;
}

double sixSecondPushSlope (const Pick& pick, const PickJob& job)
{
    constexpr float halfSpan = 4.0f; // percent
    const float scale = parameterTable()[pPush].unitScale;
    const float low = std::max (0.0f, pick.values[pPush] - halfSpan), high = std::min (200.0f, low + 2 * halfSpan);
    auto settings = makePickChainSettings (pick);
    RenderScratch scratch;
    settings.push = low / scale;
    const double quieter = renderLoudness (job, settings, scratch);
    settings.push = high / scale;
    const double louder = renderLoudness (job, settings, scratch);
    return (louder - quieter) / (double) (high - low);
}

} // namespace aurvel::cli
