/*
 * Drives one processor through simulated minutes of audio and edits, handing control back after
 * each minute. Each second outside a LISTEN run moves one parameter, at set seconds exchanges
 * saved states or switches program, and then renders a second of the looped source. The schedule
 * follows from the minute and second counters alone, so the same plan gives the same sequence of
 * calls.
 */
#include "SessionWorkload.h"

#include <DemoMix.h>
#include <ListenSession.h>
#include <OfflineHost.h>

#include <AurvelEditor.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace aurvel::memory
{
namespace
{
constexpr double sourceSeconds = 30.0;

struct ParameterMove
{
    const char* id;
    float raw[3];
};

// Continuous values, choices and the limiter mode, each visited in turn so every kind of change recurs.
constexpr ParameterMove moves[] = {
    {"push", {60.0f, 140.0f, 100.0f}}, {"low", {-2.0f, 3.0f, 0.0f}},       {"presence", {1.5f, -1.0f, 0.0f}},
    {"punch", {40.0f, -30.0f, 0.0f}},  {"glue", {3.0f, 1.0f, 2.0f}},       {"whigh", {130.0f, 80.0f, 100.0f}},
    {"drive", {30.0f, 0.0f, 10.0f}},   {"limit", {1.0f, 0.0f, 0.0f}},      {"mix", {80.0f, 100.0f, 100.0f}},
    {"target", {1.0f, 2.0f, 0.0f}},    {"ceiling", {-2.0f, -0.3f, -1.0f}},
};

// The second picks the row, and each full pass over the rows moves on to the next value. With 11
// rows, second 0 sets push to 60, second 11 to 140, second 22 to 100, and second 33 starts over.
void moveParameter (AurvelProcessor& processor, int second)
{
    const auto& move = moves[(size_t) second % std::size (moves)];
    auto* parameter = processor.getParameterTree().getParameter (move.id);
    const float raw = move.raw[(size_t) (second / (int) std::size (moves)) % 3];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

void openAndPaintEditor (AurvelProcessor& processor)
{
    auto editor = std::make_unique<AurvelEditor> (processor);
    editor->setSize (AurvelEditor::designWidth, AurvelEditor::designHeight);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g (image);
    editor->paintEntireComponent (g, true);
}
} // namespace

void runSession (const SessionPlan& plan, const std::function<void (int)>& afterMinute)
{
    const auto source = cli::synthesizeDemoMix (plan.sampleRate, sourceSeconds);
    const int second = (int) plan.sampleRate;
    // Start positions stop 7 s before the end of the source, so a six-second LISTEN or a
    // one-second render still ends inside it. At 48000 Hz a 30 s source leaves 1104000 positions.
    const juce::int64 loopLength = source.getNumSamples() - 7 * (juce::int64) second;

    AurvelProcessor processor;
    cli::OfflineHost host (processor, 2, plan.sampleRate, plan.blockSize);
    host.prepare();

    juce::MemoryBlock older, newer;
    processor.getStateInformation (older);
    juce::int64 position = 0;

    afterMinute (0);
    for (int minute = 0; minute < plan.minutes; ++minute)
    {
        int s = 0;
        if (std::find (plan.listenMinutes.begin(), plan.listenMinutes.end(), minute) != plan.listenMinutes.end())
        {
            // LISTEN hears six seconds, which count towards the minute.
            cli::listenThroughProcessor (processor, host, source, (int) (position % loopLength));
            position += 6 * second;
            s = 6;
        }

        for (; s < 60; ++s)
        {
            moveParameter (processor, minute * 60 + s);
            if (s % 20 == 10)
            {
                newer.reset();
                processor.getStateInformation (newer);
                // The state loaded is the one captured at the previous exchange, at first the one
                // taken after prepare. The swap keeps the state just taken for next time.
                processor.setStateInformation (older.getData(), (int) older.getSize());
                std::swap (older, newer);
            }
            if (s % 30 == 15)
                processor.setCurrentProgram ((minute * 2 + s / 30) * 3 % processor.getNumPrograms());

            host.process (source, position % loopLength, second, {});
            position += second;
        }

        if (plan.openEditorEveryMinute)
            openAndPaintEditor (processor);
        host.getMessagePump().serviceNow();
        afterMinute (minute + 1);
    }
}

} // namespace aurvel::memory
