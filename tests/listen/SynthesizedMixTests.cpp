// The synthesized songs feed recorded figures (the renderer's demo mix files, the fitting's pushes), so
// every sample of each recipe must stay as it was recorded, to the bit.

#include <Fingerprint.h>
#include <SynthesizedMix.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

namespace aurvel
{
namespace
{
// The left channel's bytes, then the right's.
std::uint64_t fingerprint (const StereoSignal& signal)
{
    test::Fingerprint print;
    print.add (signal.left.data(), signal.left.size());
    print.add (signal.right.data(), signal.right.size());
    return print.value;
}

TEST (SynthesizedMix, EveryRecipeGivesTheRecordedBits)
{
    const struct
    {
        MixRecipe recipe;
        double rate;
        int length;
        std::uint64_t print;
    } cases[] = {
        {MixRecipe::chordSong, 44100.0, 308700, 0xae6921b96ffa9aedull},
        {MixRecipe::chordSong, 48000.0, 120000, 0xd12d2c02cc548948ull},
        {MixRecipe::chordSong, 22050.0, 15435, 0x4f255f854ab52987ull},
        {MixRecipe::chordSong, 96000.0, 124800, 0xd0b53c9c891f5758ull},
        {MixRecipe::leadSong, 44100.0, 66150, 0x00625c7a38393586ull},
        {MixRecipe::leadSong, 48000.0, 38400, 0x7eef1c77e48865b4ull},
        {MixRecipe::leadSong, 44100.0, 35280, 0x69e812adb410affcull},
        {MixRecipe::leadSong, 96000.0, 192000, 0x910294751f6b7cadull},
        {MixRecipe::leadSong, 22050.0, 15434, 0xea953d6acec5704cull},
    };
    for (const auto& c : cases)
    {
        const auto mix = synthesizeMix (c.recipe, c.rate, c.length);
        ASSERT_EQ (mix.length(), c.length);
        ASSERT_EQ (mix.right.size(), mix.left.size());
        EXPECT_EQ (fingerprint (mix), c.print) << (c.recipe == MixRecipe::chordSong ? "chord" : "lead") << " song at "
                                               << c.rate << ": 0x" << std::hex << fingerprint (mix);
    }
}

} // namespace
} // namespace aurvel
