/*
 * Checks the analysis that turns a capture into a song profile: band levels, tone deviations and
 * the ratio of side to mid energy. The lower steps are tested on hand-made power spectra, where
 * each expected level can be worked out exactly. The whole path through analyseSong runs on shaped
 * noise and tones with wider tolerances. Levels are measured relative to the reference tilt, so a
 * spectrum lying on it reads the same in all five bands.
 */
#include "ListenSignals.h"

#include <PickJob.h>
#include <SongAnalysis.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace aurvel
{
namespace
{
using listentest::tiltShapedNoise;

// What a spectrum on the tilt gives: the first band is expected to stand 3 dB above the middle
// ones and the last 1 dB, so flat levels fall short by that much.
const std::array<double, 5> referenceDeviations{-3.0, 0.0, 0.0, 0.0, -1.0};

// A power spectrum lying exactly on the reference tilt, offsetDb above it.
std::vector<double> tiltSpectrum (double sampleRate, double offsetDb = 20.0)
{
    std::vector<double> power (analysisFftSize / 2 + 1);
    // Bin 0 stays at zero because the tilt is counted in octaves, and 0 Hz has no place on that
    // scale.
    for (int k = 1; k < (int) power.size(); ++k)
        power[(size_t) k] = std::pow (10.0, (referenceTiltDb (k * sampleRate / analysisFftSize) + offsetDb) / 10.0);
    return power;
}

// Both limits are inclusive, and dB applies to power: 10 dB multiplies a bin by 10.
void raiseBins (std::vector<double>& power, double sampleRate, double fromHz, double toHz, double dB)
{
    for (int k = 1; k < (int) power.size(); ++k)
    {
        const double f = k * sampleRate / analysisFftSize;
        if (f >= fromHz && f <= toHz)
            power[(size_t) k] *= std::pow (10.0, dB / 10.0);
    }
}

PickJob makeJob (std::vector<float> left, std::vector<float> right, int channels, double sampleRate)
{
    PickJob job;
    // The length must be read before left is moved from, as the vector's size cannot be relied on
    // afterwards.
    job.length = (int) left.size();
    job.capture[0] = std::move (left);
    job.capture[1] = std::move (right);
    job.channels = channels;
    job.sampleRate = sampleRate;
    return job;
}

TEST (ReferenceTilt, FallsFiveDbPerOctaveToFourKilohertzThenSix)
{
    EXPECT_DOUBLE_EQ (referenceTiltDb (1000.0), 0.0);
    EXPECT_DOUBLE_EQ (referenceTiltDb (500.0), 5.0);
    EXPECT_DOUBLE_EQ (referenceTiltDb (2000.0), -5.0);
    EXPECT_DOUBLE_EQ (referenceTiltDb (4000.0), -10.0);
    // One octave above 4 kHz costs 6 dB, so -10 becomes -16.
    EXPECT_DOUBLE_EQ (referenceTiltDb (8000.0), -16.0);
    EXPECT_DOUBLE_EQ (referenceTiltDb (16000.0), -22.0);
}

TEST (BandLevels, ASpectrumOnTheTiltIsFlatAndDeviatesByTheExpectedExcess)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        const auto levels = bandLevelsDb (tiltSpectrum (rate), rate);
        for (double level : levels)
            EXPECT_NEAR (level, 20.0, 1e-9) << rate;

        // The common offset of 20 dB cancels here, so the deviations do not depend on how loud the
        // song is.
        const auto deviations = toneDeviationsDb (levels);
        for (int b = 0; b < 5; ++b)
            EXPECT_NEAR (deviations[(size_t) b], referenceDeviations[(size_t) b], 1e-9) << rate << " band " << b;
    }
}

TEST (BandLevels, ABoostedMidBandRaisesTheMidAverageForEveryOtherBand)
{
    auto power = tiltSpectrum (44100.0);
    raiseBins (power, 44100.0, 800.0, 1800.0, 6.0);
    const auto deviations = toneDeviationsDb (bandLevelsDb (power, 44100.0));

    // Raising one of the three averaged bands by 6 dB lifts the average by 2. The middle band
    // reads 6 - 2 = 4, its neighbours -2, and the outer bands -3 - 2 = -5 and -1 - 2 = -3.
    const double expected[5] = {-5.0, -2.0, 4.0, -2.0, -3.0};
    for (int b = 0; b < 5; ++b)
        EXPECT_NEAR (deviations[(size_t) b], expected[b], 1e-9) << "band " << b;
}

TEST (BandLevels, BinsOnTheBandEdgesCountAndTheirNeighboursDoNot)
{
    // At 8192 Hz bin k lies at exactly k Hz, so the edges 45 and 120 Hz are bins.
    const double rate = 8192.0;
    for (int edge : {45, 120})
    {
        auto power = tiltSpectrum (rate, 0.0);
        // The level is a mean of decibel values; a mean of powers would read about 57 dB here
        // instead of 1.
        power[(size_t) edge] *= std::pow (10.0, 76.0 / 10.0); // 76 bins from 45 to 120 Hz: +1 dB on the mean
        EXPECT_NEAR (bandLevelsDb (power, rate)[0], 1.0, 1e-9) << edge;
    }
    for (int outside : {44, 121})
    {
        auto power = tiltSpectrum (rate, 0.0);
        // A factor of 1e6 is 60 dB, which would move the mean by about 0.8 dB if this bin were
        // counted.
        power[(size_t) outside] *= 1e6;
        EXPECT_NEAR (bandLevelsDb (power, rate)[0], 0.0, 1e-9) << outside;
    }
}

TEST (BandLevels, TheTopOfEveryBandStopsAtFortyFivePercentOfTheRate)
{
    // At 22050 Hz AIR ends at 9922.5 Hz; above it nothing counts.
    const double rate = 22050.0;
    auto power = tiltSpectrum (rate, 0.0);
    raiseBins (power, rate, 9922.6, 20000.0, 40.0);
    EXPECT_NEAR (bandLevelsDb (power, rate)[4], 0.0, 1e-9);
    // This range covers every bin the band has at this rate, so its level rises by the full 10 dB.
    raiseBins (power, rate, 8000.0, 9922.5, 10.0);
    EXPECT_NEAR (bandLevelsDb (power, rate)[4], 10.0, 1e-9);

    // At 8192 Hz no bin reaches 8 kHz below 3686.4 Hz: an empty band reads 0.
    auto low = tiltSpectrum (8192.0, 30.0);
    // The exact 0 differs from the 30 dB offset, so it can't come from real bins; the next band
    // down still has some and reads 30.
    EXPECT_EQ (bandLevelsDb (low, 8192.0)[4], 0.0);
    EXPECT_NEAR (bandLevelsDb (low, 8192.0)[3], 30.0, 1e-9);

    // At 44100 Hz AIR runs to 15 kHz and no further.
    auto full = tiltSpectrum (44100.0, 0.0);
    // Here 45 percent of the rate is 19845 Hz, so the band's own limit of 15 kHz is the one that
    // applies.
    raiseBins (full, 44100.0, 15000.1, 22050.0, 40.0);
    EXPECT_NEAR (bandLevelsDb (full, 44100.0)[4], 0.0, 1e-9);
}

TEST (SongAnalysis, NoiseOnTheReferenceBalanceNeedsNoCorrection)
{
    for (double rate : {44100.0, 48000.0})
    {
        const int length = (int) (6.0 * rate);
        auto noise = tiltShapedNoise (length, rate, 99u);
        const auto profile = analyseSong (makeJob (noise, noise, 2, rate));
        // Noise scatters around its shape, so half a dB is allowed; the fixed seed keeps the
        // result repeatable.
        for (int b = 0; b < 5; ++b)
            EXPECT_NEAR (profile.toneDeviationDb[(size_t) b], referenceDeviations[(size_t) b], 0.5)
                << rate << " band " << b;
    }
}

TEST (SongAnalysis, AnalysesTheMidSignal)
{
    // Opposite channels cancel in the mid signal: only the left-only tone remains, in MID.
    const double rate = 44100.0;
    const int length = (int) (6.0 * rate);
    auto noise = tiltShapedNoise (length, rate, 5u);
    std::vector<float> left (noise), right ((size_t) length);
    for (int j = 0; j < length; ++j)
    {
        right[(size_t) j] = -noise[(size_t) j];
        left[(size_t) j] += (float) (0.2 * std::sin (2.0 * M_PI * 1000.0 * j / rate));
    }
    const auto profile = analyseSong (makeJob (left, right, 2, rate));
    EXPECT_GT (profile.bandLevelDb[2], profile.bandLevelDb[0] + 40.0);
    EXPECT_GT (profile.bandLevelDb[2], profile.bandLevelDb[4] + 40.0);
}

TEST (SongAnalysis, AMonoJobReadsOnlyItsFirstChannelAndHasNoWidth)
{
    const double rate = 44100.0;
    const int length = (int) (6.0 * rate);
    auto noise = tiltShapedNoise (length, rate, 11u);
    std::vector<float> loudOther ((size_t) length, 0.9f);

    const auto mono = analyseSong (makeJob (noise, loudOther, 1, rate));
    const auto stereoSame = analyseSong (makeJob (noise, noise, 2, rate));
    // A mono job has no side signal, so the ratio takes the fixed value -12 instead of a measured
    // one.
    EXPECT_EQ (mono.sideToMidDb, -12.0);
    for (int b = 0; b < 5; ++b)
        EXPECT_NEAR (mono.bandLevelDb[(size_t) b], stereoSame.bandLevelDb[(size_t) b], 1e-9);
    EXPECT_LT (stereoSame.sideToMidDb, -100.0); // identical channels: only the floor over the mid energy
}

TEST (SongAnalysis, ACaptureShorterThanOneFrameIsNotAnalysed)
{
    // One sample short of a frame. The channels are opposite, so a measured ratio would be far
    // above the -12 expected below.
    std::vector<float> left (analysisFftSize - 1, 0.3f), right (analysisFftSize - 1, -0.3f);
    const auto profile = analyseSong (makeJob (left, right, 2, 44100.0));
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ (profile.bandLevelDb[(size_t) b], 0.0);
        EXPECT_EQ (profile.toneDeviationDb[(size_t) b], 0.0);
    }
    EXPECT_EQ (profile.sideToMidDb, -12.0);
}

TEST (SideToMid, IsTheEnergyRatioOfTheHighPassedSideAndMid)
{
    const double rate = 44100.0;
    const int length = (int) (6.0 * rate);
    auto noise = tiltShapedNoise (length, rate, 3u);
    std::vector<float> half ((size_t) length);
    for (int j = 0; j < length; ++j)
        half[(size_t) j] = 0.5f * noise[(size_t) j];

    // (1 - 0.5)^2 / (1 + 0.5)^2 = 1/9, whatever the filter does to both alike.
    EXPECT_NEAR (sideToMidDb (noise.data(), half.data(), length, rate), 10.0 * std::log10 (1.0 / 9.0), 1e-6);
}

TEST (SideToMid, SideBelowOneHundredTwentyHertzHardlyCounts)
{
    const double rate = 48000.0;
    const int length = (int) (6.0 * rate);
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int j = 0; j < length; ++j)
    {
        // The low tone has opposite signs in the two channels and so is pure side, while the high
        // tone is pure mid.
        const double low = 0.3 * std::sin (2.0 * M_PI * 40.0 * j / rate);
        const double high = 0.3 * std::sin (2.0 * M_PI * 2000.0 * j / rate);
        left[(size_t) j] = (float) (high + low);
        right[(size_t) j] = (float) (high - low);
    }
    // Unfiltered the ratio would be 0 dB; the 120 Hz second-order high-pass takes 40 Hz down by about 19 dB.
    const double expectedDb = 20.0 * std::log10 ((1.0 / 9.0) / std::sqrt (1.0 + std::pow (1.0 / 3.0, 4.0)));
    // At a third of the corner frequency the filter's gain is (1/9) / sqrt(1 + 1/81), about -19.1
    // dB, while the 2 kHz mid passes almost unchanged.
    EXPECT_NEAR (sideToMidDb (left.data(), right.data(), length, rate), expectedDb, 0.3);
}

} // namespace
} // namespace aurvel
