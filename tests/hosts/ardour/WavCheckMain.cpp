// Command-line front of the WAV helpers, for the scripts that run the plug-in in Ardour:
//   aurvel-wavcheck stimulus OUT.wav RATE
//   aurvel-wavcheck pad IN.wav OUT.wav FRAMES
//   aurvel-wavcheck compare REFERENCE.wav TEST.wav [--lag N | --max-lag N] [--tolerance T]
//   aurvel-wavcheck onset INPUT.wav OUTPUT.wav
//   aurvel-wavcheck diverge REFERENCE.wav TEST.wav --lag N --tolerance T
// compare prints "lag=N largest-difference=X frames=N" and exits 1 when the difference exceeds T.
// diverge prints "first-difference=F largest-after=X": the first reference frame where the two differ
// by more than T at that lag (-1 for none), and the largest difference from there on.
// onset prints, per channel, where the input's first click and the output's first sound start,
// and exits 1 unless they start at the same frame.

#include "Stimulus.h"
#include "WavCompare.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

int usage()
{
    std::fprintf (stderr,
                  "usage: aurvel-wavcheck stimulus OUT.wav RATE\n"
                  "       aurvel-wavcheck pad IN.wav OUT.wav FRAMES\n"
                  "       aurvel-wavcheck compare REFERENCE.wav TEST.wav [--lag N | --max-lag N] [--tolerance T]\n"
                  "       aurvel-wavcheck onset INPUT.wav OUTPUT.wav\n"
                  "       aurvel-wavcheck diverge REFERENCE.wav TEST.wav --lag N --tolerance T\n");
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
    if (!aurvel::wav::write (argv[2], aurvel::wav::makeStimulus (rate), error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

bool readBoth (const char* first, const char* second, aurvel::wav::Audio& a, aurvel::wav::Audio& b)
{
    std::string error;
    if (!aurvel::wav::read (first, a, error) || !aurvel::wav::read (second, b, error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return false;
    }
    if (a.sampleRate != b.sampleRate || a.numChannels() != b.numChannels())
    {
        std::fprintf (stderr, "error: %d Hz, %d channels against %d Hz, %d channels\n", a.sampleRate, a.numChannels(),
                      b.sampleRate, b.numChannels());
        return false;
    }
    return true;
}

int pad (int argc, char** argv)
{
    if (argc != 5)
        return usage();
    aurvel::wav::Audio audio;
    std::string error;
    if (!aurvel::wav::read (argv[2], audio, error) ||
        !aurvel::wav::write (argv[3], aurvel::wav::withLeadingSilence (audio, std::atol (argv[4])), error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

// The input's first click is its first sample above a tenth of its peak; anything the output holds
// before it counts as sound, down to 1e-4, but only from 64 frames before the click on, so that
// what a previous click left behind on another channel does not count.
int onsetCommand (int argc, char** argv)
{
    if (argc != 4)
        return usage();
    aurvel::wav::Audio input, output;
    if (!readBoth (argv[2], argv[3], input, output))
        return 2;

    bool aligned = true;
    for (int c = 0; c < input.numChannels(); ++c)
    {
        const auto& x = input.channels[(size_t) c];
        float peak = 0.0f;
        for (float v : x)
            peak = std::max (peak, std::abs (v));
        const long click = aurvel::wav::onset (x, 0, 0.1f * peak);
        const long sound = click < 0 ? -1 : aurvel::wav::onset (output.channels[(size_t) c], click - 64, 1.0e-4f);
        std::printf ("channel %d: click at %ld, output starts at %ld, delay=%ld\n", c, click, sound,
                     click < 0 || sound < 0 ? 0L : sound - click);
        aligned = aligned && click >= 0 && sound == click;
    }
    return aligned ? 0 : 1;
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
    if (!readBoth (argv[2], argv[3], reference, test))
        return 2;

    if (!fixedLag)
        lag = aurvel::wav::bestLag (reference, test, maxLag);
    const auto result = aurvel::wav::compareAt (reference, test, lag);
    std::printf ("lag=%d largest-difference=%.3g frames=%ld\n", result.lag, result.largestDifference,
                 result.framesCompared);
    if (result.framesCompared == 0)
        return 1;
    return result.largestDifference <= tolerance ? 0 : 1;
}

int diverge (int argc, char** argv)
{
    if (argc != 8 || std::string (argv[4]) != "--lag" || std::string (argv[6]) != "--tolerance")
        return usage();
    aurvel::wav::Audio reference, test;
    if (!readBoth (argv[2], argv[3], reference, test))
        return 2;
    const int lag = std::atoi (argv[5]);
    const long first = aurvel::wav::firstDifference (reference, test, lag, std::atof (argv[7]));
    double after = 0.0;
    if (first >= 0)
    {
        aurvel::wav::Audio referenceTail = reference, testTail = test;
        for (auto& ch : referenceTail.channels)
            ch.erase (ch.begin(), ch.begin() + first);
        for (auto& ch : testTail.channels)
            ch.erase (ch.begin(), ch.begin() + std::min ((long) ch.size(), first));
        after = aurvel::wav::compareAt (referenceTail, testTail, lag).largestDifference;
    }
    std::printf ("first-difference=%ld largest-after=%.3g\n", first, after);
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "stimulus")
        return stimulus (argc, argv);
    if (argc >= 2 && std::string (argv[1]) == "pad")
        return pad (argc, argv);
    if (argc >= 2 && std::string (argv[1]) == "compare")
        return compare (argc, argv);
    if (argc >= 2 && std::string (argv[1]) == "diverge")
        return diverge (argc, argv);
    if (argc >= 2 && std::string (argv[1]) == "onset")
        return onsetCommand (argc, argv);
    return usage();
}
