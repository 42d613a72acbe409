// Audio through the hosted plug-in: what comes out lines up with what went in, bypassed or not.

#include "HostedAurvel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel
{
namespace
{

// Different material on each channel, so that a swap or a lost channel shows; the last quarter
// goes above full scale, where a limiter that is not switched off would act.
juce::AudioBuffer<float> makeStimulus (double sampleRate, double seconds)
{
    const int n = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, n);
    juce::Random random (0x5eed);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const float level = i < 3 * n / 4 ? 0.1f : 1.4f;
        const float noiseL = (random.nextFloat() * 2.0f - 1.0f) * level;
        const float noiseR = (random.nextFloat() * 2.0f - 1.0f) * level;
        buffer.setSample (
            0, i, noiseL * 0.5f + level * 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        buffer.setSample (
            1, i, noiseR * 0.5f + level * 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3300.0 * t));
    }
    buffer.setSample (0, n / 8, 0.9f);
    buffer.setSample (1, n / 8 + 480, -0.9f);
    return buffer;
}

// Largest |out[i] - in[i - delay]| from `from` on; the first `delay` output samples must be silent.
float largestDifferenceFromDelayedInput (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out,
                                         int delay, int from = 0)
{
    float largest = 0.0f;
    for (int c = 0; c < in.getNumChannels(); ++c)
        for (int i = from; i < in.getNumSamples(); ++i)
        {
            const float expected = i >= delay ? in.getSample (c, i - delay) : 0.0f;
            largest = std::max (largest, std::abs (out.getSample (c, i) - expected));
        }
    return largest;
}

// Where the output first leaves silence after a click that follows silence: the processed click
// is reshaped (its largest swing may come a sample later), but it must start exactly one latency late.
int onsetAfter (const juce::AudioBuffer<float>& out, int channel, int from)
{
    for (int i = from; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (channel, i)) > 1.0e-4f)
            return i;
    return -1;
}

struct BypassRow
{
    double sampleRate;
    int blockSize;
    int latency;
};

const BypassRow bypassRows[] = {{44100.0, 512, 82}, {48000.0, 1024, 88}, {48000.0, 100, 88}, {96000.0, 64, 160}};

TEST (HostProcessing, BypassedOutputIsTheInputDelayedByTheLatency)
{
    for (const auto& row : bypassRows)
    {
        auto instance = hosted::createInstance (row.sampleRate, row.blockSize);
        ASSERT_TRUE (instance);
        ASSERT_EQ (hosted::prepareAndWaitForLatency (*instance, row.sampleRate, row.blockSize, row.latency),
                   row.latency);

        auto* bypass = instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);

        const auto input = makeStimulus (row.sampleRate, 1.0);
        auto output = input;
        hosted::processInBlocks (*instance, output, row.blockSize);

        EXPECT_EQ (largestDifferenceFromDelayedInput (input, output, row.latency), 0.0f)
            << row.sampleRate << " Hz, blocks of " << row.blockSize;
        instance->releaseResources();
    }
}

TEST (HostProcessing, BypassAfterProcessingSettlesOnTheDelayedInput)
{
    constexpr double rate = 48000.0;
    auto instance = hosted::createInstance (rate, 512);
    ASSERT_TRUE (instance);
    ASSERT_EQ (hosted::prepareAndWaitForLatency (*instance, rate, 512, 88), 88);

    auto warmUp = makeStimulus (rate, 0.5);
    hosted::processInBlocks (*instance, warmUp, 512);

    instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto input = makeStimulus (rate, 1.0);
    auto output = input;
    hosted::processInBlocks (*instance, output, 512);

    // The processed signal fades out over about 230 ms; after that only the delayed input is left.
    EXPECT_EQ (largestDifferenceFromDelayedInput (input, output, 88, (int) (0.3 * rate)), 0.0f);
    instance->releaseResources();
}

TEST (HostProcessing, PushAtZeroPassesTheInputDelayedByTheLatency)
{
    for (const auto& row : bypassRows)
    {
        auto instance = hosted::createInstance (row.sampleRate, row.blockSize);
        ASSERT_TRUE (instance);
        ASSERT_EQ (hosted::prepareAndWaitForLatency (*instance, row.sampleRate, row.blockSize, row.latency),
                   row.latency);

        auto* push = hosted::findParameter (*instance, "Push");
        ASSERT_NE (push, nullptr);
        hosted::setPlainValue (*push, "0");

        const auto input = makeStimulus (row.sampleRate, 1.0);
        auto output = input;
        hosted::processInBlocks (*instance, output, row.blockSize);

        EXPECT_EQ (largestDifferenceFromDelayedInput (input, output, row.latency), 0.0f)
            << row.sampleRate << " Hz, blocks of " << row.blockSize;
        instance->releaseResources();
    }
}

TEST (HostProcessing, ProcessedOutputIsLateByExactlyTheReportedLatency)
{
    for (const auto& [rate, latency] : {std::pair (44100.0, 82), std::pair (48000.0, 88), std::pair (96000.0, 160)})
    {
        auto instance = hosted::createInstance (rate, 512);
        ASSERT_TRUE (instance);
        ASSERT_EQ (hosted::prepareAndWaitForLatency (*instance, rate, 512, latency), latency);

        // Single clicks in silence, one per channel at different times.
        const int n = (int) rate;
        juce::AudioBuffer<float> input (2, n);
        input.clear();
        const int clickL = n / 4, clickR = n / 2;
        input.setSample (0, clickL, 0.5f);
        input.setSample (1, clickR, 0.5f);

        auto output = input;
        hosted::processInBlocks (*instance, output, 512);

        EXPECT_EQ (onsetAfter (output, 0, clickL - 64), clickL + latency) << rate << " Hz, left";
        EXPECT_EQ (onsetAfter (output, 1, clickR - 64), clickR + latency) << rate << " Hz, right";
        EXPECT_GT (output.getMagnitude (0, clickL + latency, 64), 0.1f) << rate << " Hz: the click was lost";
        instance->releaseResources();
    }
}

} // namespace
} // namespace aurvel
