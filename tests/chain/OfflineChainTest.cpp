/*
 * Runs the same material through chains prepared for different uses and compares what comes out,
 * down to the bit. One parameterised test puts a live, an offline and a render chain side by side
 * at several rates, channel counts and settings; a plain test checks that an offline chain ignores
 * a capture request and leaves the meters it reads at their starting values. Each chain works in
 * place on its own copy of the input, and its meters are read only after the whole run.
 */
#include "SignalChain.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace aurvel
{
namespace
{
using test::Stereo;

struct OfflineCase
{
    const char* name;
    double rate;
    int channels;
    ChainSettings settings;
};

// By its name, so a case's test name never carries this run's addresses or padding bytes.
void PrintTo (const OfflineCase& c, std::ostream* os)
{
    *os << c.name;
}

// The change runs after the push is set, so it may override it. It is a plain function pointer,
// which a lambda converts to only if it captures nothing.
ChainSettings with (float push, void (*change) (ChainSettings&) = nullptr)
{
    ChainSettings s = test::settingsWithPush (push);
    if (change != nullptr)
        change (s);
    return s;
}

class OfflineChain : public ::testing::TestWithParam<OfflineCase>
{
};

// LISTEN fits its picks on offline chains and the command line renders files on render chains; what they
// play must be what a live chain plays, and a render chain's limiter meter must read as the live one's.
TEST_P (OfflineChain, RendersTheLiveChainsOutputBitForBit)
{
    const OfflineCase& c = GetParam();
    const Stereo input = test::musicLike (c.rate, 2.5, 1.4);

    SignalChain live, offline, render;
    live.prepare (c.rate, c.channels);
    offline.prepare (c.rate, c.channels, SignalChain::Use::offline);
    render.prepare (c.rate, c.channels, SignalChain::Use::render);
    // runChain overwrites the audio it is given, so each chain needs a copy of its own; sharing
    // one would feed the second chain the first one's output.
    Stereo a = input, b = input, r = input;
    test::runChain (live, a, c.settings, 512, c.channels);
    test::runChain (offline, b, c.settings, 512, c.channels);
    test::runChain (render, r, c.settings, 512, c.channels);

    for (const Stereo* other : {&b, &r})
    {
        // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0, and a NaN
        // passes only against the same NaN bits.
        ASSERT_EQ (std::memcmp (a.left.data(), other->left.data(), sizeof (float) * a.left.size()), 0);
        ASSERT_EQ (std::memcmp (a.right.data(), other->right.data(), sizeof (float) * a.right.size()), 0);
    }
    // Shows that the material is long and loud enough to move the meter off its starting -70, so
    // the -70 expected of the render chain below means that it did not measure.
    EXPECT_GT (live.meters.outputLufs.load(), -70.0f);
    EXPECT_EQ (render.meters.limiterReductionDb.load(), live.meters.limiterReductionDb.load());
    EXPECT_EQ (render.meters.outputLufs.load(), -70.0f) << "a render chain measures no loudness";
    EXPECT_EQ (render.meters.outputPeak.load(), 0.0f);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P (Settings, OfflineChain,
                          ::testing::Values (OfflineCase{"Default", 48000.0, 2, with (1.0f)},
                                             OfflineCase{"PushedHard", 44100.0, 2, with (2.0f)},
                                             OfflineCase{"EqPunchAndTightGlue", 48000.0, 2,
                                                         with (0.7f,
                                                               [] (ChainSettings& s)
                                                               {
                                                                   s.eqLow = -2.5f;
                                                                   s.eqMid = 1.1f;
                                                                   s.eqAir = -0.8f;
                                                                   s.punch = 0.4f;
                                                                   s.glueMode = 3;
                                                               })},
                                             OfflineCase{"DriveWideAndHalfMix", 96000.0, 2,
                                                         with (1.3f,
                                                               [] (ChainSettings& s)
                                                               {
                                                                   s.drive = 0.3f;
                                                                   s.widthHigh = 1.35f;
                                                                   s.mix = 0.5f;
                                                               })},
                                             OfflineCase{"PeakModeMono", 48000.0, 1,
                                                         with (1.5f, [] (ChainSettings& s) { s.truePeak = false; })}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OfflineChain, HoldsNoCaptureAndPublishesNoMeters)
{
    SignalChain chain;
    chain.prepare (48000.0, 2, SignalChain::Use::offline);
    // Sets the request before the first block, when a chain that captures would act on it; the
    // empty buffer and the false capturing flag afterwards show that this one did not.
    chain.capture.startRequested = true;
    Stereo audio = test::musicLike (48000.0, 1.0, 2.0);
    test::runChain (chain, audio, test::settingsWithPush (2.0f), 256);

    EXPECT_TRUE (chain.capture.buffers[0].empty());
    EXPECT_FALSE (chain.capture.capturing.load());
    EXPECT_EQ (chain.meters.outputLufs.load(), -70.0f);
    EXPECT_EQ (chain.meters.limiterReductionDb.load(), 0.0f);
    EXPECT_EQ (chain.meters.outputPeak.load(), 0.0f);
}

} // namespace
} // namespace aurvel
