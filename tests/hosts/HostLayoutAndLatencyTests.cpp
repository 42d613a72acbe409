// The bus layouts a VST3 host may choose and the latency it compensates after preparing.

#include "HostedAurvel.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{

struct LayoutRow
{
    const char* what;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    // The answer expected from the plug-in, not a setting passed to it.
    bool accepted;
};

TEST (HostLayouts, StereoAndMonoAcceptedMixedOrWiderRefused)
{
    using Set = juce::AudioChannelSet;
    // A layout is accepted when both sides have the same width and that width is one or two
    // channels. The 5.1 row has matching sides, so it is refused for its width alone.
    const LayoutRow rows[] = {
        {"stereo in, stereo out", Set::stereo(), Set::stereo(), true},
        {"mono in, mono out", Set::mono(), Set::mono(), true},
        {"mono in, stereo out", Set::mono(), Set::stereo(), false},
        {"stereo in, mono out", Set::stereo(), Set::mono(), false},
        {"5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), false},
    };

    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    for (const auto& row : rows)
    {
        // This only asks and does not apply the layout, so one instance can answer for every row.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), row.accepted) << row.what;
    }
}

TEST (HostLayouts, MonoLayoutCanBeAppliedAndPrepared)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Applied before preparing, since a processor's buses may only change while it is not
    // prepared. Fatal, because the channel counts below mean nothing if it was refused.
    ASSERT_TRUE (instance->setBusesLayout (mono));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);

    // The same 88 samples as stereo at 48 kHz: latency depends on the rate and not on the channel
    // count.
    EXPECT_EQ (hosted::prepareAndWaitForLatency (*instance, 48000.0, 512, 88), 88);
    instance->releaseResources();
}

struct LatencyRow
{
    double sampleRate;
    int latency;
};

TEST (HostLatency, LookaheadPlusSixteenSamplesAtEachRate)
{
    // The lookahead is 1.5 ms rounded to whole samples: 44100 * 0.0015 = 66.15 gives 66, and 66 +
    // 16 = 82. At 192 kHz it is 288 + 16 = 304.
    const LatencyRow rows[] = {{44100.0, 82}, {48000.0, 88}, {88200.0, 148}, {96000.0, 160}, {192000.0, 304}};

    for (const auto& row : rows)
    {
        // A new instance for each rate, so no row can pass on a latency left over from the one
        // before.
        auto instance = hosted::createInstance (row.sampleRate, 512);
        ASSERT_TRUE (instance);
        EXPECT_EQ (hosted::prepareAndWaitForLatency (*instance, row.sampleRate, 512, row.latency), row.latency)
            << row.sampleRate << " Hz";
        instance->releaseResources();
    }
}

// Here the second prepare must replace the 82 already reported. Blocks of 256 give the same
// figures as the blocks of 512 above, so block size plays no part.
TEST (HostLatency, FollowsARateChangeOnTheSameInstance)
{
    auto instance = hosted::createInstance (44100.0, 256);
    ASSERT_TRUE (instance);

    EXPECT_EQ (hosted::prepareAndWaitForLatency (*instance, 44100.0, 256, 82), 82);
    instance->releaseResources();

    EXPECT_EQ (hosted::prepareAndWaitForLatency (*instance, 48000.0, 256, 88), 88);
    instance->releaseResources();
}

} // namespace
} // namespace aurvel
