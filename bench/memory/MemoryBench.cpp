// aurvel_memory_bench: the resident memory of one processor prepared at 48000 and at 192000 Hz, of an
// editor, and of a LISTEN build at its peak, and how it moves over a long session. Each figure is taken
// in a fresh process of its own (this program started again with --scenario), so memory that an earlier
// figure freed but the allocator kept cannot hide a later one.

#include "ResidentMemory.h"
#include "SessionWorkload.h"

#include <DemoMix.h>
#include <JsonOutput.h>
#include <ListenSession.h>
#include <OfflineHost.h>

#include <AurvelEditor.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace aurvel;
using namespace aurvel::memory;

// The kernel's kB are units of 1024 bytes, so 1536 gives 1.5.
double megabytes (long kb)
{
    return kb / 1024.0;
}

// One "name value" line per figure, in kB, for the parent to read.
void emit (const std::string& name, long kb)
{
    // The name must contain no spaces, because runChild accepts only lines of exactly two tokens.
    // Output to a pipe is buffered in full, so the flush hands over each figure at once.
    std::printf ("%s %ld\n", name.c_str(), kb);
    std::fflush (stdout);
}

// Growth between two readings, as name.rss and name.anon: 40000 then 52000 kB emits 12000. The
// result is negative when memory shrank, and runChild accepts the minus sign.
void emitDelta (const std::string& name, const ResidentMemory& from, const ResidentMemory& to)
{
    emit (name + ".rss", to.rssKb - from.rssKb);
    emit (name + ".anon", to.anonKb - from.anonKb);
}

void playSeconds (cli::OfflineHost& host, const juce::AudioBuffer<float>& source, double seconds)
{
    host.process (source, 0, (juce::int64) (seconds * host.getSampleRate()), {});
}

// Measures one processor from construction to the end of two seconds of audio, so memory it first
// touches while processing is included.
int runProcessorScenario (double rate)
{
    const auto source = cli::synthesizeDemoMix (rate, 2.0);
    // Read after the source is synthesised, so the test signal's own buffer is not charged to the
    // processor.
    const auto before = readResidentMemory();
    {
        AurvelProcessor processor;
        cli::OfflineHost host (processor, 2, rate, 512);
        host.prepare();
        playSeconds (host, source, 2.0);
        // Read while the processor and its host are still alive; after this scope their memory
        // could already be released.
        const auto after = readResidentMemory();
        emitDelta ("processor", before, after);
        emit ("processor.peak", after.hwmKb - before.rssKb);
    }
    return 0;
}

int runEditorScenario()
{
    constexpr double rate = 48000.0;
    const auto source = cli::synthesizeDemoMix (rate, 2.0);
    AurvelProcessor processor;
    cli::OfflineHost host (processor, 2, rate, 512);
    host.prepare();
    playSeconds (host, source, 2.0);

    // The processor has been prepared and has played by now, so the difference holds just what the
    // editor adds.
    const auto before = readResidentMemory();
    auto editor = std::make_unique<AurvelEditor> (processor);
    editor->setSize (AurvelEditor::designWidth, AurvelEditor::designHeight);
    // Created after the baseline, so its pixels, four bytes each, are part of the editor figure.
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    // The editor and the image are both still alive here and so are counted.
    emitDelta ("editor", before, readResidentMemory());
    return 0;
}

int runListenScenario()
{
    constexpr double rate = 48000.0;
    const auto source = cli::synthesizeDemoMix (rate, 8.0);
    AurvelProcessor processor;
    cli::OfflineHost host (processor, 2, rate, 512);
    host.prepare();
    playSeconds (host, source, 2.0);

    const auto before = readResidentMemory();
    // Reset right before the build, so the high-water mark leaves out the synthesis and playback
    // above. Where the reset fails, the figure is still emitted and report adds a note to it.
    const bool peakReset = resetPeakResidentMemory();
    const auto outcome = cli::listenThroughProcessor (processor, host, source, 0);
    const auto after = readResidentMemory();
    // The two flags travel as 1 or 0 in the same "name value" form as the figures.
    emit ("listen.built", outcome.picksBuilt ? 1 : 0);
    emit ("listen.peakReset", peakReset ? 1 : 0);
    emit ("listen.peak", after.hwmKb - before.rssKb);
    emitDelta ("listen.after", before, after);
    // A build without picks exits with 1, which makes runChild drop the figures instead of
    // reporting the peak of a failed build.
    return outcome.picksBuilt ? 0 : 1;
}

// Parsed in both parent and child. The parent passes on the length and the two switches, but not
// json, which only report uses.
struct Options
{
    int minutes = 10;
    bool listen = true;
    bool editor = true;
    bool json = false;
};

int runSessionScenario (const Options& options)
{
    SessionPlan plan;
    plan.minutes = options.minutes;
    // One LISTEN run and one editor within the warm-up, and more runs after it.
    if (options.listen)
    {
        // Minutes count from 0 here: a ten-minute session runs LISTEN in 1, 4 and 7, which the
        // printed report calls 2, 5 and 8.
        plan.listenMinutes = {1};
        for (int m = 4; m < options.minutes; m += 3)
            plan.listenMinutes.push_back (m);
    }
    plan.openEditorEveryMinute = options.editor;

    // The callback puts the minute into the figure's name; report rebuilds the same names from 0
    // up to and including the last minute.
    runSession (plan,
                [] (int minute)
                {
                    const auto memory = readResidentMemory();
                    emit ("session.rss." + std::to_string (minute), memory.rssKb);
                    emit ("session.anon." + std::to_string (minute), memory.anonKb);
                });
    return 0;
}

// The child's side of the bench. The names tested here must match those report passes to runChild.
int runScenario (const std::string& name, const Options& options)
{
    // Lives for the whole scenario, so the framework's own memory is already in every baseline
    // taken below.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    if (name == "framework")
    {
        const auto memory = readResidentMemory();
        emit ("framework.rss", memory.rssKb);
        emit ("framework.anon", memory.anonKb);
        return 0;
    }
    if (name == "processor48000")
        return runProcessorScenario (48000.0);
    if (name == "processor192000")
        return runProcessorScenario (192000.0);
    if (name == "editor")
        return runEditorScenario();
    if (name == "listen")
        return runListenScenario();
    if (name == "session")
        return runSessionScenario (options);
    std::cerr << "unknown scenario " << name << "\n";
    return 2;
}

using Figures = std::map<std::string, long>;

// The figures a scenario printed, or nothing when it failed; what else it wrote goes on to stderr.
std::optional<Figures> runChild (const std::string& scenario, const Options& options)
{
    juce::ChildProcess child;
    // The child is this same executable, so both sides agree on scenario names and figure format.
    juce::StringArray command{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                              "--scenario", scenario, "--minutes", juce::String (options.minutes)};
    // Both parts default to on, so only a switched-off one needs a flag.
    if (!options.listen)
        command.add ("--without-listen");
    if (!options.editor)
        command.add ("--without-editor");
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        std::cerr << "cannot start the " << scenario << " scenario\n";
        return std::nullopt;
    }

    Figures figures;
    // Reads until the child closes its output, so the scenarios run one after another and do not
    // compete.
    for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
    {
        const auto parts = juce::StringArray::fromTokens (line, " ", "");
        // "processor.rss 12345" becomes a figure, while a message such as "unknown scenario x" has
        // three tokens and is passed on to stderr.
        if (parts.size() == 2 && parts[1].containsOnly ("-0123456789"))
            figures[parts[0].toStdString()] = parts[1].getLargeIntValue();
        else if (line.isNotEmpty())
            std::cerr << scenario << ": " << line << "\n";
    }
    // A failed scenario returns nothing, even if it had printed some figures before it failed.
    if (const auto exitCode = child.getExitCode(); exitCode != 0)
    {
        std::cerr << "the " << scenario << " scenario failed with exit code " << exitCode << "\n";
        return std::nullopt;
    }
    return figures;
}

void printMb (const char* label, double mb, const char* note = "")
{
    std::printf ("  %-38s %+8.2f MB%s\n", label, mb, note);
}

// The parent's side: runs the six scenarios, then prints a table or JSON from their figures.
int report (const Options& options)
{
    const int minutes = options.minutes;
    auto frameworkRun = runChild ("framework", options);
    auto at48Run = runChild ("processor48000", options);
    auto at192Run = runChild ("processor192000", options);
    auto editorRun = runChild ("editor", options);
    auto listenRun = runChild ("listen", options);
    auto sessionRun = runChild ("session", options);
    // Checked after all six have run, so a single pass shows the messages of every scenario that
    // failed.
    if (!frameworkRun || !at48Run || !at192Run || !editorRun || !listenRun || !sessionRun)
        return 1;
    // Not const, because the lookups below use the map's [] operator, which inserts 0 for a name
    // it does not hold.
    auto& framework = *frameworkRun;
    auto& at48 = *at48Run;
    auto& at192 = *at192Run;
    auto& editor = *editorRun;
    auto& listen = *listenRun;
    auto& session = *sessionRun;

    std::vector<long> rss, anon;
    // Minute 0 is included, so a ten-minute session gives eleven readings.
    for (int m = 0; m <= minutes; ++m)
    {
        rss.push_back (session["session.rss." + std::to_string (m)]);
        anon.push_back (session["session.anon." + std::to_string (m)]);
    }
    constexpr int warmUpMinutes = 2;
    // Growth is counted from minute 2, once the first LISTEN run and the early allocations are in.
    // A one-minute session starts from minute 1 instead, its last reading, and so shows a growth
    // of 0.
    const int from = std::min (warmUpMinutes, minutes);
    const long growthKb = rss.back() - rss[(size_t) from];
    const long anonGrowthKb = anon.back() - anon[(size_t) from];

    if (options.json)
    {
        // Reference counted: the juce::var made for printing takes ownership and frees it.
        auto* object = new juce::DynamicObject();
        const auto mb = [] (long kb) { return cli::jsonNumber (megabytes (kb)); };
        object->setProperty ("frameworkRssMb", mb (framework["framework.rss"]));
        object->setProperty ("processor48000RssMb", mb (at48["processor.rss"]));
        object->setProperty ("processor48000AnonMb", mb (at48["processor.anon"]));
        object->setProperty ("processor192000RssMb", mb (at192["processor.rss"]));
        object->setProperty ("processor192000AnonMb", mb (at192["processor.anon"]));
        object->setProperty ("editorRssMb", mb (editor["editor.rss"]));
        object->setProperty ("listenPeakMb", mb (listen["listen.peak"]));
        object->setProperty ("listenAfterMb", mb (listen["listen.after.rss"]));
        juce::Array<juce::var> perMinute;
        for (const long kb : rss)
            perMinute.add (mb (kb));
        object->setProperty ("sessionRssMbPerMinute", perMinute);
        object->setProperty ("sessionGrowthAfterWarmUpMb", mb (growthKb));
        object->setProperty ("sessionAnonGrowthAfterWarmUpMb", mb (anonGrowthKb));
        std::cout << juce::JSON::toString (juce::var (object), true) << "\n";
        return 0;
    }

    std::printf ("Aurvel resident memory (VmRSS; each figure in a fresh process, over that process's own baseline)\n");
    std::printf ("  %-38s %8.2f MB (anonymous %.2f MB)\n", "framework initialised, nothing else",
                 megabytes (framework["framework.rss"]), megabytes (framework["framework.anon"]));
    // The temporary String behind the note lives until the call returns, so its raw pointer stays
    // valid inside printMb.
    printMb ("one processor at 48000 Hz", megabytes (at48["processor.rss"]),
             (" (anonymous " + juce::String (megabytes (at48["processor.anon"]), 2) + " MB)").toRawUTF8());
    printMb ("one processor at 192000 Hz", megabytes (at192["processor.rss"]),
             (" (anonymous " + juce::String (megabytes (at192["processor.anon"]), 2) + " MB)").toRawUTF8());
    printMb ("an editor, opened and painted", megabytes (editor["editor.rss"]));
    printMb ("a LISTEN build at 48000 Hz, peak", megabytes (listen["listen.peak"]),
             listen["listen.peakReset"] == 1 ? "" : " (peak since the process started)");
    printMb ("  and once it is done", megabytes (listen["listen.after.rss"]));

    // This text repeats by hand what runSessionScenario plans and what the session does, so a
    // change there needs one here too.
    std::printf ("\nSession: %d simulated minutes at 48000 Hz in 512-sample blocks\n"
                 "  a parameter moved every second, a state saved and an older one loaded every 20 s,\n"
                 "  a program change every 30 s%s%s\n",
                 minutes, options.editor ? ",\n  an editor opened and painted every minute" : "",
                 options.listen ? ",\n  LISTEN in minute 2 and in every third minute from minute 5" : "");
    std::printf ("  minute      RSS MB   anonymous MB\n");
    for (int m = 0; m <= minutes; ++m)
        std::printf ("  %6d  %10.2f  %13.2f\n", m, megabytes (rss[(size_t) m]), megabytes (anon[(size_t) m]));
    std::printf ("  growth from minute %d to minute %d: %+.2f MB (anonymous %+.2f MB)\n", from, minutes,
                 megabytes (growthKb), megabytes (anonGrowthKb));
    if (options.listen)
        std::printf ("  (the first LISTEN build's peak stays with the allocator's per-thread pools, which later\n"
                     "  builds reuse; GLIBC_TUNABLES=glibc.malloc.trim_threshold=131072 hands it back instead)\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Without a DISPLAY the framework would still try ":0.0"; a display server there that comes and goes
    // would end the run, so no display named means none is used (the editor paints into an image).
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":65535", 1);

    std::string scenario;
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // An option that lacks its value fails the i + 1 < argc test and ends at the usage
        // message. For the minutes, atoi gives 0 for text that is not a number, which the lower
        // limit turns into 1.
        if (argument == "--scenario" && i + 1 < argc)
            scenario = argv[++i];
        else if (argument == "--minutes" && i + 1 < argc)
            options.minutes = std::max (1, std::atoi (argv[++i]));
        else if (argument == "--without-listen")
            options.listen = false;
        else if (argument == "--without-editor")
            options.editor = false;
        else if (argument == "--json")
            options.json = true;
        else
        {
            std::cerr << "usage: aurvel_memory_bench [--minutes N] [--without-listen] [--without-editor] [--json]\n";
            return 2;
        }
    }
    // With no scenario named this is the parent, which starts the children; with one it is a child
    // that measures and prints.
    return scenario.empty() ? report (options) : runScenario (scenario, options);
}
