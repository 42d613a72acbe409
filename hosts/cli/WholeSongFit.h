#pragma once

// PUSH fitted on the whole song rather than six seconds of it: every pick is rendered over the whole song as
// `listen --pick N --out` renders it, and its PUSH corrected until the song's integrated loudness lands at the
// pick's aim. The picks are fitted side by side on worker threads, a processor each.

#include "OfflineHost.h"
#include "PipedFiles.h"

#include <Setting.h>

#include <functional>
#include <optional>
#include <vector>

namespace aurvel::cli
{

// How close the whole song's integrated loudness must come to a pick's aim.
constexpr double wholeSongToleranceLu = 0.2;

// Whole-song renders one pick may take.
constexpr int maxWholeSongRenders = 4;

// From this distance between the whole song and the aim on, a six-second fit is reported as missing it.
constexpr double wholeSongMissLu = 0.5;

enum class PushLimit
{
    none,
    floor,   // PUSH at 0 % still lands the song louder than the aim
    ceiling, // PUSH at 200 % still lands it quieter
};

struct WholeSongSource
{
    const InputFile* input = nullptr;
    int channels = 2;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool clipsAtFullScale = true; // measured as a 16- or 24-bit file holds it
};

// One pick to fit: the processor's full setting with the pick loaded, and where the six seconds put it.
struct WholeSongPick
{
    Preset setting;
    double aimedLufs = -14.0;
    float startPush = 100.0f;     // percent: the six-second fit
    double pushSlopeLuPerPercent; // near startPush, on the six seconds
};

struct WholeSongFit
{
    float push = 0.0f; // percent
    double lufs = -120.0;
    int renders = 0;
    PushLimit limit = PushLimit::none;
};

// Sets a new processor up as the one that listened was set up (settings, target, locks, HEAR).
using ProcessorConfigurer = std::function<void (AurvelProcessor&)>;

// The setting with its PUSH replaced, loaded as a pick is loaded.
void loadSettingWithPush (AurvelProcessor& processor, const WholeSongPick& pick, float push);

// The whole song through the processor as it stands, measured as the output file would hold it.
double renderWholeSongLoudness (OfflineHost& host, AudioInput& input, bool clipsAtFullScale);

// The next PUSH to render, from the renders so far (push, lufs); none when the fit is done.
struct PushTrial
{
    float push;
    double lufs;
};
std::optional<float> nextWholeSongPush (const WholeSongPick& pick, const std::vector<PushTrial>& trials);

// The fit the trials give: the one nearest the aim, and the limit it stopped at.
WholeSongFit settleWholeSongFit (const WholeSongPick& pick, const std::vector<PushTrial>& trials);

// Fits every pick on jobs threads; call on the message thread.
std::vector<WholeSongFit> fitPicksOnWholeSong (const std::vector<WholeSongPick>& picks, const WholeSongSource& source,
                                               const ProcessorConfigurer& configure, int jobs);

} // namespace aurvel::cli
