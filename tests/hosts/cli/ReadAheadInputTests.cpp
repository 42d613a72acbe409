// The render reads its input ahead on a thread of its own: the processing must get the frames the file
// holds, in order and however it asks for them, the observer must see each once, and a read that fails
// must fail the render where the file failed, after everything read before it.

#include <CliError.h>
#include <ReadAheadInput.h>

#include <gtest/gtest.h>

#include <vector>

namespace aurvel::cli::test
{
namespace
{
// Counts up from 1 in one channel and down in the other; a read that would pass frame throwAt throws.
class CountingInput final : public AudioInput
{
public:
    CountingInput (juce::int64 length, juce::int64 throwAt = -1) : throwAfter (throwAt)
    {
        numChannels = 2;
        sampleRate = 48000.0;
        formatName = "counting";
        declaredLength = lengthInSamples = length;
    }

protected:
    int readFrames (float* const* channels, int numFrames) override
    {
        const int count = (int) std::min<juce::int64> (numFrames, lengthInSamples - position);
        if (throwAfter >= 0 && position + count > throwAfter)
            throw CliError ("the disk went away");
        for (int i = 0; i < count; ++i)
        {
            channels[0][i] = (float) (position + i + 1);
            channels[1][i] = -(float) (position + i + 1);
        }
        return count;
    }

private:
    juce::int64 throwAfter;
};

TEST (ReadAheadInput, HandsOutTheSourcesFramesInOrderAndShowsEachOnceToTheObserver)
{
    const juce::int64 length = 100000; // a few chunks and a partial one
    for (const int ask : {1, 511, 512, 32768, 40000, 1 << 20})
    {
        CountingInput source (length);
        juce::int64 observed = 0;
        bool observedInOrder = true;
        ReadAheadInput input (source,
                              [&] (const juce::AudioBuffer<float>& chunk, int n)
                              {
                                  for (int i = 0; i < n; ++i)
                                      observedInOrder = observedInOrder && chunk.getSample (0, i) == (float) ++observed;
                              });
        EXPECT_EQ (input.getLengthInSamples(), length);
        EXPECT_EQ (input.getNumChannels(), 2);

        juce::AudioBuffer<float> block (2, ask);
        juce::int64 got = 0;
        bool inOrder = true;
        for (int n; (n = input.read (block, ask)) > 0;)
        {
            for (int i = 0; i < n; ++i)
                inOrder = inOrder && block.getSample (0, i) == (float) (got + i + 1) &&
                          block.getSample (1, i) == -(float) (got + i + 1);
            got += n;
            if (n < ask)
                break;
        }
        EXPECT_EQ (got, length) << "asking for " << ask;
        EXPECT_TRUE (inOrder) << "asking for " << ask;
        EXPECT_EQ (input.read (block, ask), 0) << "the end stays the end";
        EXPECT_EQ (observed, length);
        EXPECT_TRUE (observedInOrder);
    }
}

TEST (ReadAheadInput, AFailedReadIsThrownAfterTheFramesReadBeforeIt)
{
    CountingInput source (200000, 70000);
    ReadAheadInput input (source, nullptr);
    juce::AudioBuffer<float> block (2, 512);
    juce::int64 got = 0;
    try
    {
        for (int n; (n = input.read (block, 512)) > 0;)
            got += n;
        ADD_FAILURE() << "the failure was lost";
    }
    catch (const CliError& e)
    {
        EXPECT_STREQ (e.what(), "the disk went away");
    }
    EXPECT_EQ (got, 65536) << "the two whole chunks read before the failing one";
}

// A render that fails on its output side stops reading: the thread must end without the rest being taken.
TEST (ReadAheadInput, EndsWhenItsReaderGivesUpHalfWay)
{
    CountingInput source (10'000'000);
    {
        ReadAheadInput input (source, nullptr);
        juce::AudioBuffer<float> block (2, 512);
        input.read (block, 512);
    }
    EXPECT_LT (source.getPosition(), 10'000'000);
}

} // namespace
} // namespace aurvel::cli::test
