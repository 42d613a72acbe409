// aurvel_cli_bench: the command line on a long song, as a user runs it. Writes an hour (--minutes N) of
// the demo mix at 44.1 kHz (--rate R) stereo, then times the built aurvel-cli (or --cli PATH) rendering and
// measuring it, and reads each run's peak resident memory from the kernel. With --batch it also
// renders four copies of a shorter song with one job and with four, for the batch throughput.
// With --against PATH (another build, say main's) it times both side by side instead: --rounds N rounds
// (5 by default), each running every command with either program in turn, then the medians.

#include <DemoMix.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct RunFigures
{
    double seconds = 0.0;
    double peakMegabytes = 0.0;
    int exitCode = -1;
};

// Runs the program with stdout and stderr discarded and returns its wall time and peak resident memory.
RunFigures run (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    const double started = juce::Time::getMillisecondCounterHiRes();
    const pid_t child = fork();
    if (child == 0)
    {
        std::freopen ("/dev/null", "w", stdout);
        std::freopen ("/dev/null", "w", stderr);
        execv (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    rusage usage{};
    wait4 (child, &status, 0, &usage);

    RunFigures figures;
    figures.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    figures.peakMegabytes = usage.ru_maxrss / 1024.0;
    figures.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return figures;
}

// The 20 s demo mix repeated for the whole length, written a piece at a time so the bench itself stays small.
void writeLongSong (const juce::File& file, double rate, double minutes)
{
    const auto piece = aurvel::cli::synthesizeDemoMix (rate, 20);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    for (double written = 0.0; written < minutes * 60.0; written += 20.0)
        writer->writeFromAudioSampleBuffer (piece, 0, piece.getNumSamples());
}

void report (const char* what, double audioSeconds, const RunFigures& f)
{
    std::printf ("%-28s %8.1f s  %6.1fx real time  peak resident %7.1f MB  exit %d\n", what, f.seconds,
                 audioSeconds / f.seconds, f.peakMegabytes, f.exitCode);
    std::fflush (stdout);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Command
{
    const char* name;
    std::vector<std::string> arguments; // after the program
};

// Every command with each program in turn, round after round, so that the machine's drift and the file cache
// fall on both alike; a warm-up round is run first and not counted.
void compareSideBySide (const std::string& cli, const std::string& against, const std::vector<Command>& commands,
                        int rounds, double audioSeconds)
{
    const std::string programs[2] = {against, cli};
    std::vector<std::vector<double>> seconds (commands.size() * 2);
    for (int round = -1; round < rounds; ++round)
        for (size_t c = 0; c < commands.size(); ++c)
            for (int p = 0; p < 2; ++p)
            {
                // Which program goes first alternates, so neither always runs on the other's warm caches.
                const int which = (round + (int) c) % 2 == 0 ? p : 1 - p;
                std::vector<std::string> arguments{programs[which]};
                arguments.insert (arguments.end(), commands[c].arguments.begin(), commands[c].arguments.end());
                const auto figures = run (arguments);
                if (figures.exitCode != 0)
                    std::fprintf (stderr, "%s %s exited with %d\n", programs[which].c_str(), commands[c].name,
                                  figures.exitCode);
                if (round >= 0)
                    seconds[c * 2 + (size_t) which].push_back (figures.seconds);
            }

    std::printf ("\nmedians of %d interleaved rounds, whole process, x real time\n", rounds);
    std::printf ("%-28s %12s %12s %8s\n", "command", "--against", "--cli", "speed-up");
    for (size_t c = 0; c < commands.size(); ++c)
    {
        const double before = median (seconds[c * 2]), after = median (seconds[c * 2 + 1]);
        std::printf ("%-28s %11.1fx %11.1fx %7.2fx\n", commands[c].name, audioSeconds / before, audioSeconds / after,
                     before / after);
    }
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::string cli = AURVEL_CLI_PATH, against;
    double minutes = 60.0, rate = 44100.0;
    int rounds = 5;
    bool batch = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--cli" && i + 1 < argc)
            cli = argv[++i];
        else if (a == "--against" && i + 1 < argc)
            against = argv[++i];
        else if (a == "--minutes" && i + 1 < argc)
            minutes = std::atof (argv[++i]);
        else if (a == "--rate" && i + 1 < argc)
            rate = std::atof (argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max (1, std::atoi (argv[++i]));
        else if (a == "--batch")
            batch = true;
        else
        {
            std::fprintf (stderr, "usage: aurvel_cli_bench [--cli PATH] [--minutes N] [--rate R] [--batch] "
                                  "[--against PATH [--rounds N]]\n");
            return 2;
        }
    }
    if (!(minutes > 0.0) || rate < 22050.0 || rate > 192000.0)
    {
        std::fprintf (stderr, "aurvel_cli_bench: --minutes must be above 0 and --rate within 22050..192000\n");
        return 2;
    }

    const auto folder = juce::File::createTempFile ("aurvel-cli-bench");
    folder.createDirectory();
    const auto song = folder.getChildFile ("song.wav");
    writeLongSong (song, rate, minutes);
    const double audioSeconds = minutes * 60.0;
    std::printf ("%s on %.1f min of %.1f kHz stereo (%.0f MB of 16-bit WAV)\n", cli.c_str(), minutes, rate / 1000.0,
                 song.getSize() / 1048576.0);
    std::fflush (stdout);

    if (!against.empty())
    {
        const auto songPath = song.getFullPathName().toStdString();
        compareSideBySide (cli, against,
                           {{"render (24-bit WAV out)",
                             {"render", songPath, folder.getChildFile ("out.wav").getFullPathName().toStdString()}},
                            {"measure", {"measure", songPath}}},
                           rounds, audioSeconds);
        folder.deleteRecursively();
        return 0;
    }

    report ("render (24-bit WAV out)", audioSeconds,
            run ({cli, "render", song.getFullPathName().toStdString(),
                  folder.getChildFile ("out.wav").getFullPathName().toStdString()}));
    report ("render (32-bit float out)", audioSeconds,
            run ({cli, "render", song.getFullPathName().toStdString(),
                  folder.getChildFile ("out32.wav").getFullPathName().toStdString(), "--bits", "32f"}));
    report ("measure", audioSeconds, run ({cli, "measure", song.getFullPathName().toStdString()}));

    if (batch)
    {
        // Four songs of a quarter of the length each, so the batch renders as much audio as the single render.
        std::vector<std::string> inputs;
        for (int i = 0; i < 4; ++i)
        {
            const auto file = folder.getChildFile ("batch" + juce::String (i) + ".wav");
            writeLongSong (file, rate, minutes / 4.0);
            inputs.push_back (file.getFullPathName().toStdString());
        }
        RunFigures one, four;
        for (const auto* jobs : {"1", "4"})
        {
            std::vector<std::string> args{cli, "render"};
            args.insert (args.end(), inputs.begin(), inputs.end());
            for (const auto& more :
                 {std::string ("--out-dir"),
                  folder.getChildFile ("batch-" + juce::String (jobs)).getFullPathName().toStdString(),
                  std::string ("--jobs"), std::string (jobs)})
                args.push_back (more);
            folder.getChildFile ("batch-" + juce::String (jobs)).createDirectory();
            (jobs[0] == '1' ? one : four) = run (args);
            report ((std::string ("batch of 4, --jobs ") + jobs).c_str(), audioSeconds, jobs[0] == '1' ? one : four);
        }
        std::printf ("batch throughput, 4 jobs against 1: %.2fx\n", one.seconds / four.seconds);
    }

    folder.deleteRecursively();
    return 0;
}
