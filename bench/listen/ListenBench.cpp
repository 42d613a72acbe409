// How long LISTEN takes from a finished capture to published picks, on a six-second raw mix.

#include "ListenSignals.h"

#include <FactoryPreset.h>
#include <PickBuilder.h>
#include <PickFitting.h>
#include <PickJob.h>
#include <PickRender.h>
#include <SongAnalysis.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>

namespace
{
using namespace aurvel;

// One job per rate, made once: synthesising the mix is not part of what is measured.
const PickJob& captureAt (double sampleRate)
{
    static std::map<double, std::unique_ptr<PickJob>> jobs;
    auto& job = jobs[sampleRate];
    if (job == nullptr)
    {
        const auto mix = listentest::synthesiseMix (sampleRate, 6.0);
        job = std::make_unique<PickJob>();
        job->capture[0] = mix.left;
        job->capture[1] = mix.right;
        job->length = mix.length();
        job->channels = 2;
        job->sampleRate = sampleRate;
        job->snapshot = presetWithDefaults ("DEFAULT", "", 100.0f);
        job->targetLufs = -14.0;
    }
    return *job;
}

void captureToPicks (benchmark::State& state)
{
    const auto& job = captureAt ((double) state.range (0));
    const int workers = (int) state.range (1);
    const std::atomic<bool> stop{false};

    for (auto _ : state)
    {
        std::atomic<int> fitted{0};
        auto picks = makePicks (analyseSong (job), job.snapshot, job.locks, job.targetLufs);
        fitPicks (picks, job, stop, fitted, workers);
        benchmark::DoNotOptimize (picks.data());
    }
}

void songAnalysis (benchmark::State& state)
{
    const auto& job = captureAt ((double) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (analyseSong (job));
}

// One bisection step: a fresh chain over the six seconds, then the measurement.
void fittingTrial (benchmark::State& state)
{
    const auto& job = captureAt ((double) state.range (0));
    auto settings = makePickChainSettings (job.snapshot);
    RenderScratch scratch;
    for (auto _ : state)
        benchmark::DoNotOptimize (renderLoudness (job, settings, scratch));
}
} // namespace

BENCHMARK (captureToPicks)
    ->ArgNames ({"rate", "workers"})
    ->ArgsProduct ({{44100, 48000}, {1, 2, 4}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (2.0);
BENCHMARK (songAnalysis)->ArgName ("rate")->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (fittingTrial)->ArgName ("rate")->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
