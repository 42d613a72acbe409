// Command-line front of the WAV helpers, for the scripts that run the plug-in in Ardour:
//   aurvel-wavcheck stimulus OUT.wav RATE
//   aurvel-wavcheck compare REFERENCE.wav TEST.wav [--lag N | --max-lag N] [--tolerance T]
// compare prints "lag=N largest-difference=X frames=N" and exits 1 when the difference exceeds T.

#include "Stimulus.h"
#include "WavCompare.h"
#include "WavFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

int usage()
{
    std::fprintf (stderr, "usage: aurvel-wavcheck stimulus OUT.wav RATE\n"
                          "       aurvel-wavcheck compare REFERENCE.wav TEST.wav [--lag N | --max-lag N] [--tolerance T]\n");
    return 2;
}

int stimulus (int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const int rate = std::atoi (argv[3]);
    if (rate < 8000 || rate > 384000)
        return usage();
    std::string error;
    if (! aurvel::wav::write (argv[2], aurvel::wav::makeStimulus (rate), error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

int compare (int argc, char** argv)
{
    if (argc < 4)
        return usage();
    bool fixedLag = false;
    int lag = 0, maxLag = 1024;
    double tolerance = 0.0;
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (option == "--lag")
        {
            fixedLag = true;
            lag = std::atoi (argv[++i]);
        }
        else if (option == "--max-lag")
            maxLag = std::atoi (argv[++i]);
        else if (option == "--tolerance")
            tolerance = std::atof (argv[++i]);
        else
            return usage();
    }

    aurvel::wav::Audio reference, test;
    std::string error;
    if (! aurvel::wav::read (argv[2], reference, error) || ! aurvel::wav::read (argv[3], test, error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return 2;
    }
    if (reference.sampleRate != test.sampleRate || reference.numChannels() != test.numChannels())
    {
        std::fprintf (stderr, "error: %d Hz, %d channels against %d Hz, %d channels\n", reference.sampleRate,
                      reference.numChannels(), test.sampleRate, test.numChannels());
        return 2;
    }

    if (! fixedLag)
        lag = aurvel::wav::bestLag (reference, test, maxLag);
    const auto result = aurvel::wav::compareAt (reference, test, lag);
    std::printf ("lag=%d largest-difference=%.3g frames=%ld\n", result.lag, result.largestDifference,
                 result.framesCompared);
    if (result.framesCompared == 0)
        return 1;
    return result.largestDifference <= tolerance ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "stimulus")
        return stimulus (argc, argv);
    if (argc >= 2 && std::string (argv[1]) == "compare")
        return compare (argc, argv);
    return usage();
}
