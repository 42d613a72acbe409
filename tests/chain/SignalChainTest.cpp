/*
 * Drives a whole SignalChain from outside and checks what comes out: samples, meters and latency.
 * A typical test prepares a fresh chain, since filter, gain and meter state carries over between
 * calls, then sends a generated buffer through test::runChain. That works in place and asks for
 * settings once per block, so tests keep a copy of the input to compare with and place setting
 * changes on block starts. Output lags input by the chain's latency, so comparisons shift by it:
 * 82 samples at 44.1 kHz, 88 at 48 kHz. Exact equality is asked wherever the chain promises
 * identical samples, decibel tolerances where only the level matters.
 */
#include "SignalChain.h"

#include "Filters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace aurvel
{
namespace
{
using test::Stereo;

// Left and right use different seeds, so swapped or mixed channels would show up as a mismatch.
// The seeds are fixed, so every run sees the same samples. An amplitude of 2.0 gives values
// between -2 and 2.
Stereo noiseStereo (int n, double amplitude = 1.0)
{
    Stereo s{test::noise (n, 11u), test::noise (n, 12u)};
    for (auto* ch : {&s.left, &s.right})
        for (float& x : *ch)
            x = (float) (x * amplitude);
    return s;
}

// Mean power of samples from..to-1 in dB, so a full-scale sine reads about -3 dB, not 0. The range
// must be non-empty and inside the vector: from == to divides zero by zero, and pure silence gives
// minus infinity.
double rmsDb (const std::vector<float>& v, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) v[(size_t) i] * v[(size_t) i];
    return 10.0 * std::log10 (e / (to - from));
}

// The expected values fit 1.5 ms of lookahead in whole samples plus a fixed 16 that does not grow
// with the rate: 48000 * 0.0015 = 72, and 72 + 16 = 88; 44100 * 0.0015 = 66.15, so 66 + 16 = 82.
TEST (SignalChain, LatencyIsTheLookaheadPlus16)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const Case c :
         {Case{22050.0, 49}, Case{44100.0, 82}, Case{48000.0, 88}, Case{96000.0, 160}, Case{192000.0, 304}})
    {
        SignalChain chain;
        chain.prepare (c.rate, 2);
        EXPECT_EQ (chain.getLatencySamples(), c.latency) << c.rate;
    }
}

// At push 0 with everything else at its default the output is the input, delayed, bit for bit,
// even far above the ceiling, and the limiter reports nothing.
TEST (SignalChain, PushZeroIsAPureDelay)
{
    // Block 1 is the smallest cut and 500 is no multiple of 32, so the delay has to hold off the
    // EQ's step grid as well.
    for (double rate : {44100.0, 48000.0})
        for (int blockSize : {1, 64, 500})
        {
            SignalChain chain;
            chain.prepare (rate, 2);
            const Stereo input = noiseStereo (20000, 2.0);
            Stereo audio = input;
            test::runChain (chain, audio, test::settingsWithPush (0.0f), blockSize);

            const int latency = chain.getLatencySamples();
            for (int i = 0; i < audio.size(); ++i)
            {
                // The first latency samples come from the empty delay line and must be zero; from
                // then on sample i is input i - latency.
                const float expectedLeft = i < latency ? 0.0f : input.left[(size_t) (i - latency)];
                const float expectedRight = i < latency ? 0.0f : input.right[(size_t) (i - latency)];
                ASSERT_EQ (audio.left[(size_t) i], expectedLeft)
                    << rate << " Hz, block " << blockSize << ", sample " << i;
                ASSERT_EQ (audio.right[(size_t) i], expectedRight) << i;
            }
            EXPECT_EQ (chain.meters.limiterReductionDb.load(), 0.0f);
            // The peak meter has to see the unlimited signal, which reaches almost 2.0 with this
            // noise.
            EXPECT_GT (chain.meters.outputPeak.load(), 1.5f);
        }
}

// Leaving push for 0 fades engage out over about 230 ms; from then on the output is the delayed input again.
TEST (SignalChain, NeutralSettingsFadeBackToAPureDelay)
{
    const double rate = 48000.0;
    SignalChain chain;
    chain.prepare (rate, 2);
    const Stereo input = test::musicLike (rate, 1.5, 0.5);
    Stereo audio = input;
    // 24000 is 50 blocks of 480, so the switch falls exactly on a block start, where runChain asks
    // for settings.
    const int switchAt = 24000;
    test::runChain (
        chain, audio, [&] (int position) { return test::settingsWithPush (position < switchAt ? 1.0f : 0.0f); },
        [] (int) { return 480; });

    const int latency = chain.getLatencySamples();
    int firstExact = -1;
    for (int i = switchAt; i < audio.size(); ++i)
    {
        // firstExact ends up as the start of the last unbroken run of exact samples. Any later
        // mismatch resets it to -1, so a chance match during the fade does not count, and a buffer
        // that ends inexact fails the assertion below.
        const bool exact = audio.left[(size_t) i] == input.left[(size_t) (i - latency)] &&
                           audio.right[(size_t) i] == input.right[(size_t) (i - latency)];
        if (!exact)
            firstExact = -1;
        else if (firstExact < 0)
            firstExact = i;
    }
    ASSERT_GE (firstExact, 0);
    // engage = c^n falls below 0.00001 after ln(1e5) · 20 ms ≈ 230 ms.
    EXPECT_NEAR ((firstExact - switchAt) / rate, 0.02 * std::log (1e5), 0.002);
}

// Push is 0 in both cases, so the EQ move alone decides. At 0.005 dB the chain must still count as
// neutral and let peaks through; at 0.01 dB it must engage and hold the ceiling.
TEST (SignalChain, SmallestEqMoveDecidesWhetherTheLimiterWorks)
{
    struct Case
    {
        float eqLow;
        bool limited;
    };
    for (const Case c : {Case{0.005f, false}, Case{0.01f, true}})
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        ChainSettings s = test::settingsWithPush (0.0f);
        s.eqLow = c.eqLow;
        Stereo audio = noiseStereo (44100, 1.5);
        test::runChain (chain, audio, s, 512);

        float peak = 0.0f;
        // Measuring starts 0.1 s in, well past the 82 samples of latency.
        for (int i = 4410; i < audio.size(); ++i)
            peak = std::max ({peak, std::abs (audio.left[(size_t) i]), std::abs (audio.right[(size_t) i])});
        if (c.limited)
        {
            // Bringing 1.5 down to 0.891, which is -1 dB, takes about 4.5 dB of reduction, so 3 dB
            // leaves some margin.
            EXPECT_GT (chain.meters.limiterReductionDb.load(), 3.0f);
            EXPECT_LE (peak, std::pow (10.0f, -1.0f / 20.0f));
        }
        else
        {
            EXPECT_EQ (chain.meters.limiterReductionDb.load(), 0.0f);
            EXPECT_GT (peak, 1.4f);
        }
    }
}

// The first block after prepare starts at the settings; a later change glides.
TEST (SignalChain, SnapOnTheFirstBlockGlideAfterwards)
{
    const double rate = 48000.0;
    const double quiet = 0.001; // far below the ceiling, so only the input gain shows
    const int latency = 88;
    const int settled = 480; // past the filters' own onset
    // 240 samples are exactly five periods of 1 kHz at 48 kHz, so the RMS does not depend on the
    // phase at which the window starts.
    const int window = 240;
    const double inputDb = rmsDb (test::sine (1000.0, quiet, rate, window), 0, window);

    SignalChain snapped;
    snapped.prepare (rate, 2);
    Stereo a{test::sine (1000.0, quiet, rate, 4800), test::sine (1000.0, quiet, rate, 4800)};
    test::runChain (snapped, a, test::settingsWithPush (1.0f), 4800);
    // The window covers output samples 568 to 807. A gain that glided up from zero push would
    // still be too low there to reach 15 dB.
    const double gainAtStart = rmsDb (a.left, latency + settled, latency + settled + window) - inputDb;
    EXPECT_NEAR (gainAtStart, 15.0, 0.3);

    SignalChain gliding;
    gliding.prepare (rate, 2);
    Stereo b{test::sine (1000.0, quiet, rate, 14400), test::sine (1000.0, quiet, rate, 14400)};
    // Three blocks of 4800: the first at push 0 uses up the snap, so the change at sample 4800 has
    // to glide.
    test::runChain (
        gliding, b, [] (int position) { return test::settingsWithPush (position < 4800 ? 0.0f : 1.0f); },
        [] (int) { return 4800; });
    // The change at input sample 4800 is heard 88 samples later, at 4888. The early window starts
    // at 5368 and must still be over 3 dB short; the late one starts at 13888, about 190 ms after
    // the jump, and ends inside the 14400 samples.
    const int jump = 4800 + latency;
    EXPECT_LT (rmsDb (b.left, jump + settled, jump + settled + window) - inputDb, gainAtStart - 3.0);
    EXPECT_NEAR (rmsDb (b.left, jump + 9000, jump + 9000 + window) - inputDb, 15.0, 0.3);
}

// Looks for subnormal values only; zeros, NaN and infinities pass, so it says nothing about
// whether the signal is finite.
bool hasSubnormal (const Stereo& s)
{
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch)
            if (std::fpclassify (x) == FP_SUBNORMAL)
                return true;
    return false;
}

TEST (SignalChain, SilenceGivesSilenceWithoutDenormals)
{
    for (float push : {0.0f, 1.0f, 2.0f})
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        ChainSettings s = test::settingsWithPush (push);
        // With these moves the chain is not neutral even at push 0, so all three pushes test the
        // processing and not just the delay.
        s.eqLow = 3.0f;
        s.punch = 0.5f;
        s.widthHigh = 1.4f;

        Stereo silence{std::vector<float> (44100, 0.0f), std::vector<float> (44100, 0.0f)};
        test::runChain (chain, silence, s, 512);
        for (int i = 0; i < silence.size(); ++i)
            ASSERT_TRUE (silence.left[(size_t) i] == 0.0f && silence.right[(size_t) i] == 0.0f) << push << " " << i;

        // A loud passage then a long silence: the tails die out to exact zeros, never through denormals.
        Stereo music = test::musicLike (44100.0, 1.0);
        // Ten seconds of silence. The same chain runs on without a new prepare, so the tail starts
        // from whatever state the music left behind.
        Stereo tail{std::vector<float> (441000, 0.0f), std::vector<float> (441000, 0.0f)};
        test::runChain (chain, music, s, 512);
        test::runChain (chain, tail, s, 512);
        EXPECT_FALSE (hasSubnormal (tail)) << push;
        EXPECT_EQ (tail.left.back(), 0.0f) << push;
        EXPECT_EQ (tail.right.back(), 0.0f) << push;
    }
}

// With constant settings the output does not depend on how the host cuts blocks.
TEST (SignalChain, OutputIndependentOfBlockCutting)
{
    // Many stages are moved off neutral at once, so one that did its work per block and not per
    // sample would show up. SameLoud adds the loudness matching to that.
    ChainSettings s = test::settingsWithPush (1.4f);
    s.eqLow = 2.5f;
    s.eqPresence = -3.0f;
    s.punch = 0.6f;
    s.glueMode = 3;
    s.widthLow = 0.2f;
    s.widthHigh = 1.3f;
    s.drive = 0.4f;
    s.mix = 0.8f;
    s.hearMode = SameLoud;

    const Stereo input = test::musicLike (48000.0, 4.0, 0.7);
    Stereo reference = input;
    {
        SignalChain chain;
        chain.prepare (48000.0, 2);
        test::runChain (chain, reference, s, 512);
    }

    std::mt19937 random (5);
    // The random cuttings give multiples of 32 from 32 to 1280, then any length from 1 to 700.
    // Both draw from the one generator by reference, and its fixed seed keeps the sequence the
    // same in each run. The last cutting goes 333, 1, 1, 333.
    const std::function<int (int)> cuttings[] = {
        [] (int) { return 32; },
        [] (int) { return 4096; },
        [] (int b) { return b % 2 ? 96 : 1024; },
        [&] (int) { return 32 * (1 + (int) (random() % 40)); },
        // Off the grid too: with settings that never change the EQ has nothing left to step.
        [&] (int) { return 1 + (int) (random() % 700); },
        [] (int b) { return b % 3 ? 1 : 333; },
    };
    for (const auto& cutting : cuttings)
    {
        SignalChain chain;
        chain.prepare (48000.0, 2);
        Stereo audio = input;
        test::runChain (
            chain, audio, [&] (int) { return s; }, cutting);
        ASSERT_EQ (audio.left, reference.left);
        ASSERT_EQ (audio.right, reference.right);
    }
}

// Settings that change every 4096 samples: any cutting into multiples of 32 that keeps those
// change points at block starts steps the EQ at the same samples and gives the same output.
TEST (SignalChain, ChangingSettingsOnTheEqGridAreIndependentOfCutting)
{
    // The settings cycle with periods of 4, 5, 2 and 3 steps, so a combination returns only after
    // 60 steps. Two seconds at 44.1 kHz hold about 22 steps, so no combination repeats.
    const auto settingsAt = [] (int position)
    {
        // Whole-number division gives every block inside a 4096-sample stretch the same settings:
        // with blocks of 1024, position 5120 gives step 1, as 4096 does.
        const int step = position / 4096;
        ChainSettings s = test::settingsWithPush (0.5f + 0.25f * (float) (step % 4));
        s.eqLow = (float) (step % 5) - 2.0f;
        s.eqAir = step % 2 ? 4.0f : -1.0f;
        s.widthHigh = step % 3 ? 1.2f : 0.8f;
        s.hearMode = step % 4 == 3 ? SameLoud : Processed;
        return s;
    };
    const Stereo input = test::musicLike (44100.0, 2.0, 0.6);
    Stereo reference = input;
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        test::runChain (chain, reference, settingsAt, [] (int) { return 4096; });
    }
    // Each size divides 4096, so every change point is also a block start. A size that did not
    // would pick up the change late and differ from the reference.
    for (int blockSize : {32, 64, 512, 1024})
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        Stereo audio = input;
        test::runChain (chain, audio, settingsAt, [blockSize] (int) { return blockSize; });
        ASSERT_EQ (audio.left, reference.left) << blockSize;
        ASSERT_EQ (audio.right, reference.right) << blockSize;
    }
}

bool allFinite (const Stereo& s)
{
    for (const auto* ch : {&s.left, &s.right})
        for (float x : *ch)
            if (!std::isfinite (x))
                return false;
    return true;
}

// Minus infinity counts as a failure too, so a loudness meter may not report silence that way.
bool metersFinite (const SignalChain& c)
{
    return std::isfinite (c.meters.outputLufs.load()) && std::isfinite (c.meters.inputLufs.load()) &&
           std::isfinite (c.meters.limiterReductionDb.load()) && std::isfinite (c.meters.outputPeak.load()) &&
           std::isfinite (c.meters.glueReductionDb[0].load()) && std::isfinite (c.meters.glueReductionDb[1].load()) &&
           std::isfinite (c.meters.glueReductionDb[2].load());
}

TEST (SignalChain, NonFiniteInputIsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float push : {0.0f, 1.0f})
    {
        SignalChain chain;
        chain.prepare (44100.0, 2);
        Stereo audio = test::musicLike (44100.0, 1.0);
        for (int i = 1000; i < 1100; ++i)
        {
            // Left alternates infinity on even samples with NaN on odd ones, while right holds
            // minus infinity throughout.
            audio.left[(size_t) i] = i % 2 ? nan : inf;
            audio.right[(size_t) i] = -inf;
        }
        Stereo expected = audio;
        for (int i = 1000; i < 1100; ++i)
            expected.left[(size_t) i] = expected.right[(size_t) i] = 0.0f;

        // A second chain gets the same music with zeros in place of the bad samples. Equal output
        // afterwards shows that they left no trace in the filters, gains or delay lines, where a
        // single NaN could otherwise linger.
        SignalChain clean;
        clean.prepare (44100.0, 2);
        test::runChain (clean, expected, test::settingsWithPush (push), 512);
        test::runChain (chain, audio, test::settingsWithPush (push), 512);
        EXPECT_TRUE (allFinite (audio));
        EXPECT_EQ (audio.left, expected.left);
        EXPECT_EQ (audio.right, expected.right);
        EXPECT_TRUE (metersFinite (chain));
    }
}

TEST (SignalChain, AbsurdSettingsStayFinite)
{
    struct Case
    {
        const char* what;
        void (*apply) (ChainSettings&);
    };
    // Being constexpr, inf can be read in the lambdas without a capture, and only lambdas without
    // captures convert to the function pointer in Case.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"all NaN",
         [] (ChainSettings& s)
         {
             for (float* f : {&s.push, &s.eqLow, &s.eqLowMid, &s.eqMid, &s.eqPresence, &s.eqAir, &s.punch, &s.widthLow,
                              &s.widthLowMid, &s.widthHighMid, &s.widthHigh, &s.ceilingDb, &s.drive, &s.mix})
                 *f = std::numeric_limits<float>::quiet_NaN();
         }},
        {"infinities",
         [] (ChainSettings& s)
         {
             s.push = inf;
             s.eqLow = -inf;
             s.drive = inf;
             s.ceilingDb = -inf;
             s.mix = inf;
         }},
        {"huge drive",
         [] (ChainSettings& s)
         {
             s.push = 2.0f;
             s.drive = 1e30f;
         }},
        {"far-off ceiling",
         [] (ChainSettings& s)
         {
             s.push = 2.0f;
             s.ceilingDb = -1e30f;
         }},
        {"huge everything",
         [] (ChainSettings& s)
         {
             s.push = 1e30f;
             s.eqLow = 1e30f;
             s.eqAir = -1e30f;
             s.punch = 1e30f;
             s.widthHigh = 1e30f;
             s.widthLow = -1e30f;
             s.glueMode = -7;
             s.hearMode = 99;
         }},
    };
    for (const auto& c : cases)
    {
        SignalChain chain;
        chain.prepare (48000.0, 2);
        ChainSettings s;
        c.apply (s);
        Stereo audio = test::musicLike (48000.0, 1.0, 3.0);
        // The largest finite floats get past a check for NaN and infinity, yet their squares
        // overflow float.
        audio.left[100] = std::numeric_limits<float>::max();
        audio.right[200] = -std::numeric_limits<float>::max();
        test::runChain (chain, audio, s, 512);
        EXPECT_TRUE (allFinite (audio)) << c.what;
        EXPECT_TRUE (metersFinite (chain)) << c.what;
        float peak = 0.0f;
        for (int i = 0; i < audio.size(); ++i)
            peak = std::max ({peak, std::abs (audio.left[(size_t) i]), std::abs (audio.right[(size_t) i])});
        // Tighter than finite: a mode that passed the delayed input straight through, as Before
        // does, would let the huge samples out and fail here.
        EXPECT_LE (peak, 1.0f) << c.what;
    }
}

// Rates whose Nyquist lies below the AIR shelf or a crossover still give a finite, limited output.
TEST (SignalChain, LowSampleRatesStayFinite)
{
    for (double rate : {8000.0, 11025.0, 16000.0, 0.0, -5.0})
    {
        SignalChain chain;
        chain.prepare (rate, 2);
        ChainSettings s = test::settingsWithPush (1.5f);
        s.eqAir = 6.0f;
        s.eqPresence = 6.0f;
        s.widthHigh = 1.5f;
        // Rates of 0 and -5 cannot be used to generate a signal, so the music follows the rate the
        // chain settled on, with 8000 Hz as the floor.
        Stereo audio = test::musicLike (std::max (chain.getSampleRate(), 8000.0), 2.0);
        test::runChain (chain, audio, s, 256);
        EXPECT_TRUE (allFinite (audio)) << rate;
        EXPECT_TRUE (metersFinite (chain)) << rate;
        float peak = 0.0f;
        for (float x : audio.left)
            peak = std::max (peak, std::abs (x));
        EXPECT_LE (peak, std::pow (10.0f, -1.0f / 20.0f)) << rate;
    }
}

// A NaN setting means its parameter's default, sample for sample.
TEST (SignalChain, NanSettingActsAsItsDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Stereo input = test::musicLike (44100.0, 1.0);
    Stereo expected = input, actual = input;

    ChainSettings broken;
    broken.push = nan;
    broken.ceilingDb = nan;
    broken.widthLow = nan;
    broken.mix = nan;

    SignalChain a, b;
    a.prepare (44100.0, 2);
    b.prepare (44100.0, 2);
    test::runChain (a, expected, ChainSettings{}, 512);
    test::runChain (b, actual, broken, 512);
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);
}

TEST (SignalChain, MonoPath)
{
    SignalChain chain;
    chain.prepare (44100.0, 1);
    ASSERT_EQ (chain.getNumChannels(), 1);

    // Push 0 is a pure delay on the one channel; the host's second channel is not touched.
    const Stereo input = test::musicLike (44100.0, 1.0);
    Stereo audio = input;
    // Two channels are offered to a chain prepared for one, so it has to go by its own count and
    // leave the second alone.
    test::runChain (chain, audio, test::settingsWithPush (0.0f), 512, 2);
    for (int i = 82; i < audio.size(); ++i)
        ASSERT_EQ (audio.left[(size_t) i], input.left[(size_t) (i - 82)]) << i;
    EXPECT_EQ (audio.right, input.right);

    // Pushed, the one channel is processed like the left of a stereo chain fed the same on both sides.
    SignalChain mono, stereo;
    mono.prepare (44100.0, 1);
    stereo.prepare (44100.0, 2);
    ChainSettings s = test::settingsWithPush (1.2f);
    // Equal channels have no side signal: (x + x) / 2 = x and (x - x) / 2 = 0. The widths
    // therefore change nothing in the stereo chain, and the mono chain can match it bit for bit.
    s.widthLow = 0.0f;
    s.widthHigh = 1.5f;
    Stereo monoAudio{input.left, input.left}, stereoAudio{input.left, input.left};
    test::runChain (mono, monoAudio, s, 512, 1);
    test::runChain (stereo, stereoAudio, s, 512, 2);
    EXPECT_TRUE (allFinite (monoAudio));
    EXPECT_EQ (monoAudio.right, input.left);
    EXPECT_EQ (stereoAudio.left, stereoAudio.right);
    EXPECT_EQ (monoAudio.left, stereoAudio.left);
}

TEST (SignalChain, ChannelsBeyondThePreparedCountAndEmptyBlocksAreLeftAlone)
{
    SignalChain chain;
    chain.prepare (44100.0, 2);
    // The third buffer holds a different value from the other two, so a copy or mix into it would
    // be noticed.
    std::vector<float> a (64, 0.5f), b (64, 0.5f), c (64, 0.25f);
    float* three[3] = {a.data(), b.data(), c.data()};
    chain.process (three, 3, 64, ChainSettings{});
    EXPECT_EQ (c, std::vector<float> (64, 0.25f));

    chain.process (three, 0, 64, ChainSettings{});
    EXPECT_EQ (c, std::vector<float> (64, 0.25f));
}

TEST (SignalChain, EmptyBlockPublishesGlueAndKeepsTheSnap)
{
    const double rate = 48000.0;
    SignalChain chain;
    chain.prepare (rate, 2);
    // A planted value shows that the empty block really writes the meter; a fresh chain could read
    // 0 without that.
    chain.meters.glueReductionDb[1] = 7.0f;
    // Null channel pointers are allowed here because a block of zero samples leaves nothing to
    // read.
    float* none[2] = {nullptr, nullptr};
    chain.process (none, 2, 0, test::settingsWithPush (0.0f));
    EXPECT_EQ (chain.meters.glueReductionDb[1].load(), 0.0f);

    // The snap is still pending: the first real block starts at its full gain.
    Stereo a{test::sine (1000.0, 0.001, rate, 4800), test::sine (1000.0, 0.001, rate, 4800)};
    test::runChain (chain, a, test::settingsWithPush (1.0f), 4800);
    // Samples 568 to 807 are the 88 of latency plus 480 for the onset, then five periods of the
    // tone. Had the empty block used up the snap at push 0, the gain would still be gliding here
    // and fall short of 15 dB.
    EXPECT_NEAR (rmsDb (a.left, 568, 808) - rmsDb (test::sine (1000.0, 0.001, rate, 240), 0, 240), 15.0, 0.3);
}

TEST (SignalChain, GlueReductionReachesTheMeters)
{
    const double rate = 48000.0;
    SignalChain chain;
    chain.prepare (rate, 2);
    // A steady 40 Hz tone peaking at -12 dBFS, 12 dB over the low threshold (plus the push's small LOW tilt).
    Stereo audio{test::sine (40.0, 0.25, rate, 48000), test::sine (40.0, 0.25, rate, 48000)};
    test::runChain (chain, audio, test::settingsWithPush (1.0f), 512);
    // The reduction comes to about half of the 12 dB overshoot. The 40 Hz tone lies far below the
    // upper bands, so the last meter must stay almost idle.
    EXPECT_NEAR (chain.meters.glueReductionDb[0].load(), 6.2, 0.3);
    EXPECT_LT (chain.meters.glueReductionDb[2].load(), 0.5f);
}

TEST (SignalChain, LowWidthCollapsesTheBassAsPushComesUp)
{
    const double rate = 48000.0;
    struct Case
    {
        float push;
        // Expected change of the side level. At push 0.5 it is 7.5 dB of input gain plus 20 *
        // log10(0.5) = -6.02 dB for half width, about 1.5 dB. The -200 stands for a side that is
        // gone and only picks the branch below.
        double sideGainDb;
    };
    // Quiet enough that only the input gain and the width act on the 30 Hz side signal; what leaks
    // above the 120 Hz split keeps its width but lies some 48 dB down.
    for (const Case c : {Case{1.0f, -200.0}, Case{0.5f, 7.5 + 20.0 * std::log10 (0.5)}})
    {
        SignalChain chain;
        chain.prepare (rate, 2);
        const auto tone = test::sine (30.0, 0.001, rate, 48000);
        Stereo audio{tone, tone};
        // Inverting the right channel leaves no mid at all. The side (x - (-x)) / 2 is the tone
        // itself, so its level before the chain is the 0 dB reference.
        for (float& x : audio.right)
            x = -x;
        test::runChain (chain, audio, test::settingsWithPush (c.push), 512);

        std::vector<float> side ((size_t) audio.size());
        for (int i = 0; i < audio.size(); ++i)
            side[(size_t) i] = 0.5f * (audio.left[(size_t) i] - audio.right[(size_t) i]);
        // The second half second holds 15 whole periods of 30 Hz, so the latency between the two
        // signals does not affect the levels.
        const double measured = rmsDb (side, 24000, 48000) - rmsDb (tone, 24000, 48000);
        // Leakage some 48 dB down, raised by the 15 dB of full push, lands near -33 dB; the limit
        // of -25 dB leaves room above that.
        if (c.sideGainDb < -100.0)
            EXPECT_LT (measured, -25.0) << c.push;
        else
            EXPECT_NEAR (measured, c.sideGainDb, 0.5) << c.push;
    }
}

TEST (SignalChain, HearModes)
{
    const double rate = 48000.0;
    const Stereo input = test::musicLike (rate, 4.0, 0.3);

    // BEFORE from the first block: the delayed input, sample for sample.
    {
        SignalChain chain;
        chain.prepare (rate, 2);
        ChainSettings s = test::settingsWithPush (1.0f);
        s.hearMode = Before;
        Stereo audio = input;
        test::runChain (chain, audio, s, 512);
        for (int i = 88; i < audio.size(); ++i)
            ASSERT_EQ (audio.left[(size_t) i], input.left[(size_t) (i - 88)]) << i;
        // The output meter follows the processed sound even while the input is what is heard, so
        // it must read well above the input meter.
        EXPECT_GT (chain.meters.outputLufs.load(), chain.meters.inputLufs.load() + 5.0f);
    }

    // SAME LOUD: the processed sound brought down to the input's loudness.
    {
        SignalChain chain;
        chain.prepare (rate, 2);
        ChainSettings s = test::settingsWithPush (1.0f);
        s.hearMode = SameLoud;
        Stereo audio = input;
        test::runChain (chain, audio, s, 512);

        const KWeighting k = designKWeighting (rate);
        double heard = 0.0, in = 0.0;
        for (const auto& [out, src] : {std::pair{&audio.left, &input.left}, {&audio.right, &input.right}})
        {
            // Fresh states for each channel, kept across its samples. The filters run from sample
            // 0 although only later samples are counted, so their onset stays out of the sums.
            BiquadState a1, a2, b1, b2;
            for (int i = 0; i < audio.size(); ++i)
            {
                const double y = processBiquad (k.stage2, a2, processBiquad (k.stage1, a1, (*out)[(size_t) i]));
                const double x = processBiquad (k.stage2, b2, processBiquad (k.stage1, b1, (*src)[(size_t) i]));
                // Only the last two of the four seconds count, which gives the loudness match time
                // to settle. Both sums cover the same number of samples, so their ratio needs no
                // averaging.
                if (i >= 2 * (int) rate)
                {
                    heard += y * y;
                    in += x * x;
                }
            }
        }
        EXPECT_NEAR (10.0 * std::log10 (heard / in), 0.0, 0.5);
    }
}

TEST (SignalChain, MaxHoldMetersResetByExchange)
{
    SignalChain chain;
    chain.prepare (44100.0, 2);
    Stereo loud = test::musicLike (44100.0, 0.5, 2.0);
    test::runChain (chain, loud, test::settingsWithPush (1.0f), 512);
    // exchange returns the maximum held so far and sets the meter to 0 in one atomic step, so no
    // block's peak is lost between reading and resetting.
    EXPECT_GT (chain.meters.limiterReductionDb.exchange (0.0f), 3.0f);
    EXPECT_GT (chain.meters.outputPeak.exchange (0.0f), 0.8f);

    // Two seconds of silence let the limiter recover; after another exchange only what follows counts.
    Stereo quiet{std::vector<float> (88200, 0.0f), std::vector<float> (88200, 0.0f)};
    test::runChain (chain, quiet, test::settingsWithPush (1.0f), 512);
    // These results are thrown away: they still hold the end of the loud passage, which the delay
    // let out during the first silent block, and the limiter's recovery.
    chain.meters.limiterReductionDb.exchange (0.0f);
    chain.meters.outputPeak.exchange (0.0f);
    Stereo more{std::vector<float> (4410, 0.0f), std::vector<float> (4410, 0.0f)};
    test::runChain (chain, more, test::settingsWithPush (1.0f), 512);
    EXPECT_LT (chain.meters.limiterReductionDb.load(), 0.001f);
    // Exactly zero, so the filter tails must have ended as well; the limiter is only asked to be
    // within 0.001 dB of rest.
    EXPECT_EQ (chain.meters.outputPeak.load(), 0.0f);
}

} // namespace
} // namespace aurvel
