// Silence after loud audio, when every filter and envelope decays towards the subnormal range,
// costs no more per block than noise does: nothing stalls on denormal arithmetic.

#include <AurvelProcessor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace aurvel
{
namespace
{

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

struct CostRun
{
    double noiseMedian = 0.0;
    double worstSilenceWindow = 0.0;
};

// Times blocks of noise, then blocks of silence right after loud audio; the silence is judged by
// its dearest stretch, since a stall comes while the tails pass through the subnormal range.
CostRun measureOnce (std::uint32_t seed)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    AurvelProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    auto fillNoise = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, noise (random));
    };
    auto timeBlock = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    for (int block = 0; block < 200; ++block)
    {
        fillNoise();
        processor.processBlock (buffer, midi);
    }
    std::vector<double> noiseTimes;
    for (int block = 0; block < 300; ++block)
    {
        fillNoise();
        noiseTimes.push_back (timeBlock());
    }

    // Eight seconds of silence: long enough for the slowest release to fall through the subnormals.
    const int silentBlocks = (int) (8.0 * rate) / blockSize;
    constexpr int window = 40;
    std::vector<double> windowTimes;
    CostRun run;
    run.noiseMedian = median (noiseTimes);
    for (int block = 0; block < silentBlocks; ++block)
    {
        buffer.clear();
        windowTimes.push_back (timeBlock());
        if ((int) windowTimes.size() == window)
        {
            run.worstSilenceWindow = std::max (run.worstSilenceWindow, median (windowTimes));
            windowTimes.clear();
        }
    }
    return run;
}

TEST (RealtimeCost, SilenceAfterLoudAudioCostsNoMoreThanNoise)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings mean nothing under a sanitizer";
#endif
    std::vector<double> noise, silence;
    for (std::uint32_t run = 0; run < 3; ++run)
    {
        const auto cost = measureOnce (run + 1);
        noise.push_back (cost.noiseMedian);
        silence.push_back (cost.worstSilenceWindow);
    }
    const double noiseCost = median (noise);
    const double silenceCost = median (silence);
    // Generous: a shared machine's jitter, not a factor of ten from subnormal arithmetic, is what this allows.
    const double epsilon = 20e-6;
    EXPECT_LE (silenceCost, 1.5 * noiseCost + epsilon)
        << "a 512-sample block of silence after loud audio takes " << silenceCost * 1e6 << " us, one of noise "
        << noiseCost * 1e6 << " us";
}

} // namespace
} // namespace aurvel
