#include "StreamedRender.h"

#include "ProgressBar.h"

namespace aurvel::cli
{

StreamedRenderFigures renderIntoFile (OfflineHost& host, const juce::File& in, AudioInput& input, AudioOutput& output,
                                      MeterTrace* trace)
{
    const int channels = input.getNumChannels();
    const double sampleRate = input.getSampleRate();
    const bool clipsAtFullScale = output.clipsAtFullScale();
    juce::AudioBuffer<float> written (channels, host.getBlockSize());
    LevelMeter inputMeter (sampleRate, channels), outputMeter (sampleRate, channels);

    StreamedRenderFigures figures;
    {
        ProgressBar progress ("render");
        const double started = juce::Time::getMillisecondCounterHiRes();
        const juce::int64 frames = host.renderStream (
            input,
            [&] (const juce::AudioBuffer<float>& block, int n)
            { inputMeter.process (block.getArrayOfReadPointers(), n); },
            [&] (const juce::AudioBuffer<float>& block, int start, int n)
            {
                output.write (block, start, n);
                const float* pieces[2] = {};
                for (int c = 0; c < channels; ++c)
                {
                    pieces[c] = block.getReadPointer (c, start);
                    if (clipsAtFullScale)
                    {
                        float* clipped = written.getWritePointer (c);
                        for (int i = 0; i < n; ++i)
                            clipped[i] = juce::jlimit (-1.0f, 1.0f, pieces[c][i]);
                        pieces[c] = clipped;
                    }
                }
                outputMeter.process (pieces, n);
                if (trace != nullptr)
                    trace->addOutput (pieces, channels, n);
            },
            [&progress] (double fraction) { progress.update (fraction); });
        figures.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        figures.seconds = (double) frames / sampleRate;
    }
    warnIfEndedEarly (in, input);

    figures.inputLufs = inputMeter.finish().integratedLufs;
    figures.output = outputMeter.finish();
    figures.clippedSamples = output.getClippedSamples();
    if (trace != nullptr)
        trace->finishOutput();
    return figures;
}

} // namespace aurvel::cli
