#include "ReferenceTruePeak.h"

#include "TruePeakReference.h"

namespace aurvel::battery
{
namespace
{

constexpr int tapsPerSide = 48;

const test::TruePeakReference& reference()
{
    static const test::TruePeakReference meter (tapsPerSide, 8);
    return meter;
}

} // namespace

TruePeakReading readTruePeak (const juce::AudioBuffer<float>& buffer, int firstSample)
{
    const int n = buffer.getNumSamples();
    TruePeakReading reading;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // The last points would see the cut at the buffer's end as a step, so they are not read.
        const auto channel = reference().read (buffer.getReadPointer (c), n, firstSample, n - tapsPerSide);
        if ((float) channel.peak > reading.peak)
            reading = {(float) channel.peak, c, (int) channel.sample, channel.point};
    }
    return reading;
}

} // namespace aurvel::battery
