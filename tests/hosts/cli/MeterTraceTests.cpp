// The render's meter trace: a reading every 100 ms of output, whatever the block size, and the true peak
// of each step measured where the samples are.

#include <MeterTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int step = 4800;
constexpr int latency = 88;
constexpr int length = 10 * step;

class MeterTraceBlocks : public ::testing::TestWithParam<int>
{
};

// Each step must carry the readings of the first block that ends past it, and the largest limiter reduction
// of the blocks that overlap it; the limiter's max-hold cannot tell on which side of a step's end it happened.
TEST_P (MeterTraceBlocks, TakesEveryStepAtTheFirstBlockPastIt)
{
    const int blockSize = GetParam();
    MeterTrace trace (rate, latency, length);
    MeterReadings meters;

    struct Block
    {
        juce::int64 start, end;
        float limiter;
    };
    std::vector<Block> blocks;
    for (juce::int64 start = 0; start < length + latency; start += blockSize)
    {
        const juce::int64 end = std::min<juce::int64> (start + blockSize, length + latency);
        const float limiter = (float) ((end * 7919) % 13);
        blocks.push_back ({start, end, limiter});
        meters.outputLufs = (float) end;
        meters.inputLufs = -(float) end;
        meters.glueReductionDb[2] = (float) (end % 100);
        trace.afterBlock (end, limiter, meters);
    }

    const auto& steps = trace.getSteps();
    ASSERT_EQ (steps.size(), 10u);
    EXPECT_EQ (trace.getStepSamples(), step);

    for (int k = 0; k < 10; ++k)
    {
        // Stream frames [from, due) are output frames [k * step, (k + 1) * step); the first step also takes
        // the latency's frames before it.
        const juce::int64 from = k == 0 ? 0 : latency + (juce::int64) k * step;
        const juce::int64 due = latency + (juce::int64) (k + 1) * step;
        const auto closing =
            std::find_if (blocks.begin(), blocks.end(), [due] (const Block& b) { return b.end >= due; });
        ASSERT_NE (closing, blocks.end());

        float largest = 0.0f;
        for (const auto& b : blocks)
            if (b.start < due && b.end > from)
                largest = std::max (largest, b.limiter);

        SCOPED_TRACE ("step " + std::to_string (k));
        EXPECT_EQ (steps[(size_t) k].outputLufs, (float) closing->end);
        EXPECT_EQ (steps[(size_t) k].inputLufs, -(float) closing->end);
        EXPECT_EQ (steps[(size_t) k].glueReductionDb[2], (float) (closing->end % 100));
        EXPECT_EQ (steps[(size_t) k].limiterReductionDb, largest);
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, MeterTraceBlocks, ::testing::Values (1, 64, 441, 512, 4800, 4801, 12000, 100000));

// A click eight samples before a step ends belongs to that step, not to the next one, although the
// interpolator only sees it whole sixteen samples later; silence far from it reads as silence.
TEST (MeterTrace, TruePeakOfEachStepIsWhereTheSamplesAre)
{
    MeterTrace trace (rate, latency, length);
    MeterReadings meters;
    trace.afterBlock (length + latency, 0.0f, meters);

    juce::AudioBuffer<float> rendered (2, length);
    rendered.clear();
    rendered.setSample (1, 4 * step - 8, 0.5f);
    rendered.setSample (0, step - 1, 0.25f);
    trace.measureTruePeaks (rendered);

    const auto& steps = trace.getSteps();
    ASSERT_EQ (steps.size(), 10u);
    EXPECT_NEAR (steps[3].truePeakDb, 20.0 * std::log10 (0.5), 0.1);
    EXPECT_LT (steps[4].truePeakDb, steps[3].truePeakDb - 10.0f);
    EXPECT_NEAR (steps[0].truePeakDb, 20.0 * std::log10 (0.25), 0.1);
    EXPECT_LT (steps[1].truePeakDb, steps[0].truePeakDb - 10.0f);
    for (const int quiet : {6, 7, 8, 9})
        EXPECT_EQ (steps[(size_t) quiet].truePeakDb, -120.0f) << "step " << quiet;
}

// A partial last step is left out rather than shown with a partial reading.
TEST (MeterTrace, LeavesOutAPartialLastStep)
{
    MeterTrace trace (rate, latency, 3 * step + step / 2);
    MeterReadings meters;
    trace.afterBlock (10 * step, 2.0f, meters);
    EXPECT_EQ (trace.getSteps().size(), 3u);
}

} // namespace
} // namespace aurvel::cli::test
