/*
 * Measures how far one recording lags another and how much the two differ once lined up. The lag
 * functions share one convention: reference frame i is set against test frame i + lag, so a
 * positive lag means the test is late. A lag found by bestLag() can be handed to compareAt() or
 * firstDifference(). No state is kept between calls, and the inputs stay unchanged.
 */
#include "WavCompare.h"

#include <algorithm>
#include <cmath>

namespace aurvel::wav
{

int bestLag (const Audio& reference, const Audio& test, int maxLag)
{
    const int channels = std::min (reference.numChannels(), test.numChannels());
    const long refFrames = reference.numFrames(), testFrames = test.numFrames();

    int best = 0;
    double bestScore = 0.0;
    // Nearest lags first, so that a periodic signal settles on the smallest delay that fits.
    for (int k = 0; k <= 2 * maxLag; ++k)
    {
        // k = 0, 1, 2, 3, 4 gives lags 0, -1, 1, -2, 2.
        const int lag = (k % 2 == 0) ? k / 2 : -(k + 1) / 2;
        double score = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const auto& x = reference.channels[(size_t) c];
            const auto& y = test.channels[(size_t) c];
            // Keeps both i and i + lag in range: lag -3 starts at frame 3.
            const long from = std::max (0L, (long) -lag), to = std::min (refFrames, testFrames - lag);
            for (long i = from; i < to; ++i)
                score += (double) x[(size_t) i] * y[(size_t) (i + lag)];
        }
        // A later lag must win by more than a millionth of the best score, so rounding cannot
        // replace a near lag with an equally good farther one.
        if (k == 0 || score - bestScore > 1e-6 * std::abs (bestScore))
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

Comparison compareAt (const Audio& reference, const Audio& test, int lag)
{
    Comparison result;
    result.lag = lag;
    const int channels = std::min (reference.numChannels(), test.numChannels());
    const long from = std::max (0L, (long) -lag), to = std::min (reference.numFrames(), test.numFrames() - lag);
    // Without any overlap, to falls below from; the count becomes 0 and the loop does not run.
    result.framesCompared = std::max (0L, to - from);
    for (int c = 0; c < channels; ++c)
        for (long i = from; i < to; ++i)
            result.largestDifference =
                std::max (result.largestDifference, std::abs ((double) test.channels[(size_t) c][(size_t) (i + lag)] -
                                                              (double) reference.channels[(size_t) c][(size_t) i]));
    return result;
}

long firstDifference (const Audio& reference, const Audio& test, int lag, double tolerance)
{
    const int channels = std::min (reference.numChannels(), test.numChannels());
    const long from = std::max (0L, (long) -lag), to = std::min (reference.numFrames(), test.numFrames() - lag);
    for (long i = from; i < to; ++i)
        for (int c = 0; c < channels; ++c)
            if (std::abs ((double) test.channels[(size_t) c][(size_t) (i + lag)] -
                          (double) reference.channels[(size_t) c][(size_t) i]) > tolerance)
                return i;
    return -1;
}

long onset (const std::vector<float>& channel, long from, float threshold)
{
    // Callers may pass a negative start, such as a click position minus 64.
    for (long i = std::max (0L, from); i < (long) channel.size(); ++i)
        if (std::abs (channel[(size_t) i]) > threshold)
            return i;
    return -1;
}

Audio withLeadingSilence (const Audio& audio, long frames)
{
    Audio padded = audio;
    for (auto& ch : padded.channels)
        ch.insert (ch.begin(), (size_t) frames, 0.0f);
    return padded;
}

} // namespace aurvel::wav
