#pragma once

// The true peak of audio as it passes: the largest magnitude of the samples and of the signal between
// them, read through the limiter's own 8-times polyphase interpolator, one detector per channel.

#include <TruePeakLimiter.h>

#include <cmath>
#include <vector>

namespace aurvel::cli
{

// Samples go through the detector scaled down by 2^-32, which is exact for every float of audible size and
// keeps the interpolation finite up to the largest float; the levels are scaled back in double.
constexpr float detectorInputScale = 1.0f / 4294967296.0f;
constexpr double detectorLevelScale = 4294967296.0;

// A level in real units as the detector sees it, rounded down, so a threshold made from it never stands
// above the maximum it stands for.
inline float detectorLevelBelow (double level) noexcept
{
    const double scaled = level / detectorLevelScale;
    const float rounded = (float) scaled;
    return (double) rounded <= scaled ? rounded : std::nextafter (rounded, 0.0f);
}

// The threshold under which a detector may answer with one of its cheap bounds instead of interpolating,
// chosen so that the bound it answers with stays below a maximum already read. A level it returns is then
// either exact or below that maximum, so the largest level read is exactly the one interpolating every
// sample would read, at a fraction of the cost.
class MaximumThreshold
{
public:
    // From the designed detector's coefficients, which every designed detector shares.
    MaximumThreshold();

    // Below runningMaximum by as much as the detector's plainest bound may fall short of the level it
    // bounds; 0 (interpolate everything) while nothing above the rounding floor has been read.
    float below (float runningMaximum) const noexcept;

private:
    double scale = 0.0;
};

class TruePeakMeter
{
public:
    explicit TruePeakMeter (int numChannels);

    void process (const float* const* channels, int numSamples);

    // Brings the last samples through the detectors' look-back, as if silence followed them; call once,
    // after the last process.
    void finish();

    // The same with the signal's own continuation after the last sample (continuationLength frames each
    // channel, at least TruePeakDetector::lookback): the points between the last samples are read as they
    // were in the stream, and nothing of the continuation beyond the last sample's interval is measured.
    static constexpr int continuationLength = TruePeakDetector::lookback;
    void finish (const float* const* continuation);

    // Linear amplitude; 1.0 is full scale.
    double getTruePeak() const noexcept { return truePeak; }
    double getSamplePeak() const noexcept { return samplePeak; }

private:
    // numFrames of continuation, or of silence when it is null.
    void finishWith (const float* const* continuation, int numFrames);

    std::vector<TruePeakDetector> detectors;
    MaximumThreshold threshold;
    double truePeak = 0.0;
    double samplePeak = 0.0;
};

// Of a finished buffer, linear amplitude.
double measureTruePeak (const float* const* channels, int numChannels, int numSamples);
double measureSamplePeak (const float* const* channels, int numChannels, int numSamples);

} // namespace aurvel::cli
