// aurvel_cli_bench: the command line on a long song, as a user runs it. Writes an hour (--minutes N) of
// the demo mix at 44.1 kHz stereo, then times the built aurvel-cli (or --cli PATH) rendering and
// measuring it, and reads each run's peak resident memory from the kernel. With --batch it also
// renders four copies of a shorter song with one job and with four, for the batch throughput.

#include <DemoMix.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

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
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::string cli = AURVEL_CLI_PATH;
    double minutes = 60.0;
    bool batch = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--cli" && i + 1 < argc)
            cli = argv[++i];
        else if (a == "--minutes" && i + 1 < argc)
            minutes = std::atof (argv[++i]);
        else if (a == "--batch")
            batch = true;
        else
        {
            std::fprintf (stderr, "usage: aurvel_cli_bench [--cli PATH] [--minutes N] [--batch]\n");
            return 2;
        }
    }

    const auto folder = juce::File::createTempFile ("aurvel-cli-bench");
    folder.createDirectory();
    const double rate = 44100.0;
    const auto song = folder.getChildFile ("song.wav");
    writeLongSong (song, rate, minutes);
    const double audioSeconds = minutes * 60.0;
    std::printf ("%s on %.0f min of 44.1 kHz stereo (%.0f MB of 16-bit WAV)\n", cli.c_str(), minutes,
                 song.getSize() / 1048576.0);
    std::fflush (stdout);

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
