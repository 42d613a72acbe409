#include "WholeSongFit.h"

#include "Report.h"

#include <LoudnessMeter.h>
#include <Setting.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace aurvel::cli
{
namespace
{
constexpr float lowestPush = 0.0f, highestPush = 200.0f;

// A slope flatter than this cannot be steered by: the six seconds' own slope, or a typical one, is used instead.
constexpr double flattestUsableSlope = 1.0e-3;
constexpr double typicalSlopeLuPerPercent = 0.05;
constexpr double longestOneSidedStep = 60.0; // percent

bool withinTolerance (const WholeSongPick& pick, double lufs)
{
    return std::abs (lufs - pick.aimedLufs) <= wholeSongToleranceLu;
}

bool stoppedAtLimit (const WholeSongPick& pick, const PushTrial& trial)
{
    return (trial.push >= highestPush && trial.lufs < pick.aimedLufs - wholeSongToleranceLu) ||
           (trial.push <= lowestPush && trial.lufs > pick.aimedLufs + wholeSongToleranceLu);
}

double usableSlope (double slope, double fallback)
{
    if (std::isfinite (slope) && slope > flattestUsableSlope)
        return slope;
    return fallback > flattestUsableSlope ? fallback : typicalSlopeLuPerPercent;
}
// PUSH as a quadratic in loudness through the three trials nearest the aim, taken at the aim.
std::optional<float> interpolateThroughThree (const WholeSongPick& pick, std::vector<PushTrial> trials)
{
    if (trials.size() < 3)
        return std::nullopt;
    std::sort (trials.begin(), trials.end(),
               [&] (const PushTrial& a, const PushTrial& b)
               { return std::abs (a.lufs - pick.aimedLufs) < std::abs (b.lufs - pick.aimedLufs); });
    const double x = pick.aimedLufs;
    double result = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        double weight = trials[(size_t) i].push;
        for (int j = 0; j < 3; ++j)
        {
            if (j == i)
                continue;
            const double span = trials[(size_t) i].lufs - trials[(size_t) j].lufs;
            if (std::abs (span) < 1.0e-6)
                return std::nullopt;
            weight *= (x - trials[(size_t) j].lufs) / span;
        }
        result += weight;
    }
    if (!std::isfinite (result))
        return std::nullopt;
    return (float) result;
}
} // namespace

void loadSettingWithPush (AurvelProcessor& processor, const WholeSongPick& pick, float push)
{
    Preset setting = pick.setting;
    setting.values[pPush] = push;
    processor.applyPreset (setting);
}

double renderWholeSongLoudness (OfflineHost& host, AudioInput& input, bool clipsAtFullScale)
{
    const int channels = input.getNumChannels();
    LoudnessMeter meter (input.getSampleRate(), channels);
    juce::AudioBuffer<float> clipped (channels, host.getBlockSize());

    host.prepare();
    host.renderStream (input, {},
                       [&] (const juce::AudioBuffer<float>& block, int start, int numFrames)
                       {
                           const float* pieces[2] = {};
                           for (int c = 0; c < std::min (channels, 2); ++c)
                           {
                               pieces[c] = block.getReadPointer (c, start);
                               if (clipsAtFullScale)
                               {
                                   float* limited = clipped.getWritePointer (c);
                                   for (int i = 0; i < numFrames; ++i)
                                       limited[i] = juce::jlimit (-1.0f, 1.0f, pieces[c][i]);
                                   pieces[c] = limited;
                               }
                           }
                           meter.process (pieces, numFrames);
                       },
                       {});
    return std::max (silenceDb, meter.getIntegratedLoudness());
}

std::optional<float> nextWholeSongPush (const WholeSongPick& pick, const std::vector<PushTrial>& trials)
{
    if (trials.empty())
        return std::clamp (pick.startPush, lowestPush, highestPush);
    const auto& last = trials.back();
    if ((int) trials.size() >= maxWholeSongRenders || withinTolerance (pick, last.lufs))
        return std::nullopt;
    if (std::any_of (trials.begin(), trials.end(), [&] (const PushTrial& t) { return stoppedAtLimit (pick, t); }))
        return std::nullopt;

    // The loudest trial below the aim and the quietest above it bracket the push; loudness rises with PUSH.
    const PushTrial* below = nullptr;
    const PushTrial* above = nullptr;
    for (const auto& t : trials)
    {
        if (t.lufs < pick.aimedLufs && (below == nullptr || t.lufs > below->lufs))
            below = &t;
        if (t.lufs >= pick.aimedLufs && (above == nullptr || t.lufs < above->lufs))
            above = &t;
    }

    float next = 0.0f;
    const bool bracketed = below != nullptr && above != nullptr && above->push > below->push;
    const float lowestNext = bracketed ? below->push : lowestPush, highestNext = bracketed ? above->push : highestPush;
    if (const auto curved = interpolateThroughThree (pick, trials);
        curved && *curved > lowestNext && *curved < highestNext)
    {
        // Three trials follow the bend of the curve, which a straight line through two keeps missing.
        next = *curved;
    }
    else if (bracketed)
    {
        const double rise = above->lufs - below->lufs;
        const double share = rise > 0.0 ? (pick.aimedLufs - below->lufs) / rise : 0.5;
        next = below->push + (float) (std::clamp (share, 0.0, 1.0) * (above->push - below->push));
        // A step onto an end of the bracket learns nothing new.
        if (next <= below->push || next >= above->push)
            next = (below->push + above->push) * 0.5f;
    }
    else
    {
        // Every trial on one side: a secant through the last two, or the six seconds' slope, from the last one.
        double slope = pick.pushSlopeLuPerPercent;
        if (trials.size() >= 2)
        {
            const auto& before = trials[trials.size() - 2];
            if (last.push != before.push)
                slope = usableSlope ((last.lufs - before.lufs) / (double) (last.push - before.push), slope);
        }
        slope = usableSlope (slope, pick.pushSlopeLuPerPercent);
        // A step beyond the trials is kept short: a slope from elsewhere on a bending curve overshoots far.
        const double step =
            std::clamp ((pick.aimedLufs - last.lufs) / slope, -longestOneSidedStep, longestOneSidedStep);
        next = std::clamp (last.push + (float) step, lowestPush, highestPush);
    }

    if (std::any_of (trials.begin(), trials.end(), [&] (const PushTrial& t) { return t.push == next; }))
        return std::nullopt;
    return next;
}

WholeSongFit settleWholeSongFit (const WholeSongPick& pick, const std::vector<PushTrial>& trials)
{
    WholeSongFit fit;
    fit.renders = (int) trials.size();
    if (trials.empty())
        return fit;
    const auto nearest =
        std::min_element (trials.begin(), trials.end(),
                          [&] (const PushTrial& a, const PushTrial& b)
                          { return std::abs (a.lufs - pick.aimedLufs) < std::abs (b.lufs - pick.aimedLufs); });
    fit.push = nearest->push;
    fit.lufs = nearest->lufs;
    // Short of the aim with PUSH at an end of its range: that end is the answer, and the report says so.
    if (!withinTolerance (pick, nearest->lufs))
        for (const auto& trial : trials)
            if (stoppedAtLimit (pick, trial))
            {
                fit.push = trial.push;
                fit.lufs = trial.lufs;
                fit.limit = trial.push >= highestPush ? PushLimit::ceiling : PushLimit::floor;
            }
    return fit;
}

std::vector<WholeSongFit> fitPicksOnWholeSong (const std::vector<WholeSongPick>& picks, const WholeSongSource& source,
                                               const ProcessorConfigurer& configure, int jobs)
{
    // A processor and its host per pick, made and set on this thread; the workers only play them, as a host's
    // audio threads play plug-ins.
    std::vector<std::unique_ptr<AurvelProcessor>> processors;
    std::vector<std::unique_ptr<OfflineHost>> hosts;
    for (size_t i = 0; i < picks.size(); ++i)
    {
        processors.push_back (std::make_unique<AurvelProcessor>());
        configure (*processors.back());
        hosts.push_back (
            std::make_unique<OfflineHost> (*processors.back(), source.channels, source.sampleRate, source.blockSize));
        hosts.back()->setServicesMessages (false);
    }

    std::vector<std::vector<PushTrial>> trials (picks.size());
    for (;;)
    {
        // Each round renders every pick that still needs a render, side by side.
        struct Pending
        {
            size_t pick;
            float push;
            std::unique_ptr<AudioInput> input;
            double lufs = silenceDb;
        };
        std::vector<Pending> round;
        for (size_t i = 0; i < picks.size(); ++i)
            if (const auto push = nextWholeSongPush (picks[i], trials[i]))
            {
                loadSettingWithPush (*processors[i], picks[i], *push);
                round.push_back ({i, *push, source.input->open()});
            }
        if (round.empty())
            break;

        std::atomic<size_t> next{0};
        std::mutex failureLock;
        std::exception_ptr failure;
        const auto work = [&]
        {
            for (size_t r; (r = next.fetch_add (1)) < round.size();)
            {
                try
                {
                    auto& pending = round[r];
                    pending.lufs =
                        renderWholeSongLoudness (*hosts[pending.pick], *pending.input, source.clipsAtFullScale);
                }
                catch (...)
                {
                    const std::lock_guard<std::mutex> hold (failureLock);
                    failure = std::current_exception();
                    next = round.size();
                }
            }
        };
        std::vector<std::thread> workers;
        const int threads = std::clamp (jobs, 1, (int) round.size());
        for (int t = 1; t < threads; ++t)
        {
            try
            {
                workers.emplace_back (work);
            }
            catch (const std::exception&)
            {
                break; // the system refuses more threads: the ones running share the renders
            }
        }
        work();
        for (auto& worker : workers)
            worker.join();
        if (failure)
            std::rethrow_exception (failure);

        for (const auto& pending : round)
            trials[pending.pick].push_back ({pending.push, pending.lufs});
    }

    std::vector<WholeSongFit> fits;
    for (size_t i = 0; i < picks.size(); ++i)
        fits.push_back (settleWholeSongFit (picks[i], trials[i]));
    return fits;
}

} // namespace aurvel::cli
