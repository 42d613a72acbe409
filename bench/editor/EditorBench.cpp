// aurvel_editor_bench: the cost of one full paint of the editor at 1x and 2x, and of one timer tick,
// with the window showing a busy state (picks, locks, a moving meter).

#include <AurvelEditor.h>
#include <AurvelProcessor.h>
#include <ListenAccess.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
using namespace aurvel;

struct BusyEditor
{
    explicit BusyEditor (int width)
    {
        // Ten picks put straight into LISTEN's list, with no capture or fitting run. The last
        // argument climbs from 80 to 170.
        for (int i = 0; i < 10; ++i)
        {
            auto pick = presetWithDefaults ("PICK STYLE " + juce::String (i),
                                            "A pick that lands the song where it should.", (float) (80 + 10 * i));
            pick.landedLufs = -14.0;
            ListenAccess::picks (processor.getListen()).push_back (pick);
        }
        // Selecting needs the picks above to be in the list already.
        processor.selectPick (3);
        processor.toggleTabLock (tabEq);
        processor.toggleTabLock (tabLimit);
        editor = std::make_unique<AurvelEditor> (processor);
        editor->stopTimer(); // ticks are what the benchmark drives
        // Multiplying before dividing keeps the integer height in proportion; dividing first would
        // truncate the ratio.
        editor->setSize (width, width * AurvelEditor::designHeight / AurvelEditor::designWidth);
        // One feed and one tick by hand, so even the first paint shows live meter values.
        feedMeter (0);
        editor->timerCallback();
    }

    // The cycle lengths 7, 5, 9 and 6 differ, so the same set of readings returns only after 630
    // ticks and successive ticks always bring changed values.
    void feedMeter (int tick)
    {
        auto& meters = processor.getChain().meters;
        meters.outputLufs = -12.0f + (float) (tick % 7);
        meters.limiterReductionDb = (float) (tick % 5);
        meters.outputPeak = 0.5f + 0.05f * (float) (tick % 9);
        // Each band runs one step ahead of the one before: at tick 5 they read 2.5, 0 and 0.5 dB.
        for (int b = 0; b < 3; ++b)
            meters.glueReductionDb[b] = 0.5f * (float) ((tick + b) % 6);
    }

    // Declared before the editor so that it is destroyed after it; the editor is built on this
    // processor.
    AurvelProcessor processor;
    std::unique_ptr<AurvelEditor> editor;
};

void fullPaint (benchmark::State& state, int width)
{
    BusyEditor busy (width);
    // Allocated once outside the loop, so the timing covers painting and not the image itself.
    juce::Image image (juce::Image::ARGB, busy.editor->getWidth(), busy.editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        busy.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

void BM_FullPaint1x (benchmark::State& state)
{
    fullPaint (state, 1040);
}
void BM_FullPaint2x (benchmark::State& state)
{
    fullPaint (state, 2080);
}

void BM_TimerTick (benchmark::State& state)
{
    BusyEditor busy (1040);
    int tick = 0;
    for (auto _ : state)
    {
        busy.feedMeter (++tick);
        busy.editor->timerCallback();
    }
}

BENCHMARK (BM_FullPaint1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaint2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TimerTick)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The editor reads the theme and the preset folder; a throw-away home keeps the user's files out of it.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("aurvel-bench-home-" + juce::String (::getpid()), {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        // This scope shuts the framework down before the home folder is deleted below.
        juce::ScopedJuceInitialiser_GUI framework;
        benchmark::Initialize (&argc, argv);
        // Initialize has taken out the flags it knows; anything left over means exit code 1 and no
        // benchmark runs.
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    home.deleteRecursively();
    return status;
}
