// Fingerprints of renders recorded before the stages had their chunked and vector paths: faster code
// must give the same bits, meters included. A deliberate change of the sound writes new ones.

#include "TestSignals.h"

#include <Fingerprint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ios>

namespace aurvel::test
{
namespace
{

using test::Fingerprint;

// A low sine, a decaying tone, gated noise and a bright partial, with one NaN and one infinity in it.
Stereo referenceMaterial (double rate)
{
    const int length = (int) (rate * 3.5);
    Stereo s{std::vector<float> ((size_t) length), std::vector<float> ((size_t) length)};
    // A fixed seed and 32-bit unsigned arithmetic, which wraps by definition, give the same noise
    // on every run; the recorded fingerprints depend on it.
    std::uint32_t seed = 1;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, are divided by 2^23 and shifted down by 1, giving -1 up
        // to just below 1.
        const double white = (double) (seed >> 8) / 8388608.0 - 1.0;
        // The envelope starts again every 0.37 s, having fallen to exp(-3.33), about 0.036, so the
        // material has repeated attacks.
        const double envelope = std::exp (-std::fmod (t, 0.37) * 9.0);
        s.left[(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * 55.0 * t) +
                                      0.2 * envelope * std::sin (2.0 * pi * 440.0 * t) + 0.05 * white * envelope);
        s.right[(size_t) i] = (float) (0.25 * std::sin (2.0 * pi * 55.0 * t + 0.3) +
                                       0.1 * std::sin (2.0 * pi * 1443.0 * t) + 0.04 * white);
    }
    s.left[1000] = NAN;
    s.right[2000] = INFINITY;
    return s;
}

struct RenderSetup
{
    ChainSettings settings;
    int block;
    int channels;
};

// Sets fields by position; eqLowMid, eqPresence and widthHighMid are not among the arguments and
// keep their defaults.
ChainSettings make (float push, float low, float mid, float air, float punch, int glue, float widthLow,
                    float widthLowMid, float widthHigh, float ceiling, float drive, bool truePeak, float mix, int hear)
{
    ChainSettings s;
    s.push = push;
    s.eqLow = low;
    s.eqMid = mid;
    s.eqAir = air;
    s.punch = punch;
    s.glueMode = glue;
    s.widthLow = widthLow;
    s.widthLowMid = widthLowMid;
    s.widthHigh = widthHigh;
    s.ceilingDb = ceiling;
    s.drive = drive;
    s.truePeak = truePeak;
    s.mix = mix;
    s.hearMode = hear;
    return s;
}

// Renders with the settings moved half-way through and brought back to rest for the last quarter, so the
// glides, the hear modes and the settled paths all play a part.
std::uint64_t render (const Stereo& material, double rate, const RenderSetup& setup)
{
    SignalChain chain;
    chain.prepare (rate, setup.channels);
    auto left = material.left;
    auto right = material.right;
    const int length = material.size();
    Fingerprint print;
    for (int pos = 0; pos < length;)
    {
        const int n = std::min (setup.block, length - pos);
        // Copied afresh for each block, since the changes below are relative: on a shared record
        // the push would be halved again with every block.
        auto s = setup.settings;
        // Decided by where a block starts, so the block size shifts the moment of the change, and
        // a fingerprint belongs to its setup's block size.
        if (pos > length / 2)
        {
            s.push *= 0.5f;
            s.hearMode = (s.hearMode + 1) % 3;
            s.eqLow += 1.0f;
        }
        if (pos > length * 3 / 4)
        {
            // Comes after the half-way changes and overrides the push and eqLow they made, while
            // the advanced hear mode stays.
            s.push = s.eqLow = s.eqMid = s.eqAir = s.punch = s.drive = 0.0f;
            s.widthLowMid = s.widthHigh = s.widthHighMid = 1.0f;
        }
        float* channels[2]{left.data() + pos, right.data() + pos};
        chain.process (channels, setup.channels, n, s);
        pos += n;
        // The exchanges put the limiter reduction and the output peak back to 0 once they are
        // read, so the next block's readings start afresh; the other three are only loaded.
        const float meters[5]{chain.meters.outputLufs.load(), chain.meters.inputLufs.load(),
                              chain.meters.limiterReductionDb.exchange (0.0f), chain.meters.outputPeak.exchange (0.0f),
                              chain.meters.glueReductionDb[0].load()};
        print.add (meters, 5);
    }
    print.add (left.data(), left.size());
    if (setup.channels == 2)
        print.add (right.data(), right.size());
    return print.value;
}

TEST (ReferenceRender, EverySetupGivesTheRecordedBits)
{
    const RenderSetup setups[]{
        {make (0.0f, 0, 0, 0, 0, 2, 0, 1, 1, -1, 0, true, 1, 0), 512, 2},
        {make (1.0f, 0, 0, 0, 0, 2, 0, 1, 1, -1, 0, true, 1, 0), 512, 2},
        {make (2.0f, 3, -2, 4, 0.7f, 3, 0.3f, 1.4f, 0.6f, -2, 0.5f, true, 0.7f, 0), 100, 2},
        {make (0.5f, 0, 0, 0, -0.6f, 1, 0.5f, 1, 1.2f, 0, 1, false, 0.5f, 2), 33, 2},
        {make (1.3f, -4, 6, -6, 0.2f, 0, 1, 0, 1.5f, -3, 0, true, 1, 1), 4096, 2},
        {make (1.0f, 0, 0, 0, 0.5f, 2, 0, 1, 1, -1, 0.2f, true, 1, 2), 512, 1},
    };
    const struct
    {
        double rate;
        // One print for each setup, in the order of the setups above. The array's size follows
        // theirs, so a setup added without a print is compared with 0.
        std::uint64_t prints[std::size (setups)];
    } cases[]{
        {44100.0,
         {0x6a02da1c4b31393dull, 0x698da11b73e8df59ull, 0xba8e9c1b0b7d6ca0ull, 0x4f287f3539eecdb6ull,
          0x932cbaedce940536ull, 0x4bd36f2a824301ecull}},
        {96000.0,
         {0xcf9383dcaaebeaecull, 0x3df7ebd38d24ace9ull, 0xd270ca972fe74a9cull, 0x05e2e74e847cb0ccull,
          0x67028d98e8a54fa0ull, 0x2c22dd769ae47c2dull}},
    };
    for (const auto& c : cases)
    {
        const auto material = referenceMaterial (c.rate);
        // The streamed message is evaluated only when the check fails; it then renders again to
        // show the value it got, ready to be recorded after a deliberate change of the sound.
        for (size_t i = 0; i < std::size (setups); ++i)
            EXPECT_EQ (render (material, c.rate, setups[i]), c.prints[i])
                << "setup " << i << " at " << c.rate << ": 0x" << std::hex << render (material, c.rate, setups[i]);
    }
}

} // namespace
} // namespace aurvel::test
