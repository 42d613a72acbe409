// Renders a stereo file through a chain of LV2 plug-ins, offline, and reports the CPU
// time spent in their run() calls, the loudness and the true peak of the result.
//
//   aurvel-peer-host IN.wav [OUT.wav] [--plugin URI [--set symbol=value]...]... [--block N]
// With no plug-in it only measures the file.

#include "Lv2Chain.h"
#include "TruePeak16.h"

#include <LevelUnits.h>
#include <LoudnessMeasurement.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Returns the exit status, so main can report and leave in one statement.
int fail (const std::string& message)
{
    std::fprintf (stderr, "aurvel-peer-host: %s\n", message.c_str());
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    std::string inPath, outPath;
    std::vector<peers::PluginRequest> requests;
    int block = 512;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc)
            requests.push_back ({argv[++i], {}});
        else if (arg == "--set" && i + 1 < argc)
        {
            // The text is split at its first equals sign and belongs to the latest --plugin:
            // "gain=-3.5" stores -3.5 under gain. Giving the same symbol again replaces the
            // earlier value.
            const std::string setting = argv[++i];
            const auto eq = setting.find ('=');
            if (requests.empty() || eq == std::string::npos)
                return fail ("--set symbol=value must follow a --plugin");
            requests.back().controls[setting.substr (0, eq)] = std::stof (setting.substr (eq + 1));
        }
        else if (arg == "--block" && i + 1 < argc)
            block = std::max (1, std::atoi (argv[++i]));
        else if (inPath.empty())
            inPath = arg;
        else if (outPath.empty())
            outPath = arg;
        else
            return fail ("unexpected argument " + arg);
    }
    if (inPath.empty())
        return fail ("usage: aurvel-peer-host IN.wav [OUT.wav] --plugin URI [--set symbol=value]... [--block N]");

    // libsndfile expects a zeroed format field when it opens a file for reading, and fills in the
    // rest from the header.
    SF_INFO info{};
    SNDFILE* in = sf_open (inPath.c_str(), SFM_READ, &info);
    if (in == nullptr)
        return fail ("cannot read " + inPath);
    if (info.channels != 2)
        return fail ("the benchmark file must be stereo");

    const auto frames = (size_t) info.frames;
    std::vector<float> interleaved (frames * 2);
    sf_readf_float (in, interleaved.data(), (sf_count_t) frames);
    sf_close (in);

    peers::Lv2Chain chain (info.samplerate, block);
    // Plug-ins are added in command-line order, which is the order the audio passes through them.
    // The first one that fails ends the program before any audio is run.
    for (const auto& r : requests)
        if (auto error = chain.add (r); !error.empty())
            return fail (error);

    // Run the file and then a second of silence, so the delayed tail comes out.
    const size_t tail = (size_t) info.samplerate;
    std::vector<float> left (frames + tail, 0.0f), right (frames + tail, 0.0f);
    for (size_t i = 0; i < frames; ++i)
    {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
    // The last block is cut to what remains. One second of 48000 Hz audio plus its tail is 96000
    // frames: at 512 per block that makes 187 full blocks and one of 256. The block length is at
    // least 1, so the loop moves forward.
    for (size_t pos = 0; pos < left.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - pos);
        chain.run (left.data() + pos, right.data() + pos, n);
    }

    // Read after the whole run, because the plug-ins write their latency ports while processing.
    const int latency = chain.getLatencySamples();
    std::vector<std::vector<float>> out (2);
    // Dropping the first latency samples lines the output up with the input and keeps its length.
    // With a latency of 480, output frame 0 is processed frame 480, and the end comes from the
    // silent tail.
    out[0].assign (left.begin() + latency, left.begin() + latency + (long) frames);
    out[1].assign (right.begin() + latency, right.begin() + latency + (long) frames);

    const float* channels[] = {out[0].data(), out[1].data()};
    const double lufs = aurvel::measureLoudness (channels, 2, (int) frames, info.samplerate);
    const double truePeak = peers::measureTruePeak16 (out);
    const double seconds = (double) frames / info.samplerate;
    const double cpu = chain.getRunCpuSeconds();

    if (!outPath.empty())
    {
        SF_INFO outInfo{};
        outInfo.samplerate = info.samplerate;
        outInfo.channels = 2;
        outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* o = sf_open (outPath.c_str(), SFM_WRITE, &outInfo);
        if (o == nullptr)
            return fail ("cannot write " + outPath);
        for (size_t i = 0; i < frames; ++i)
        {
            // The input samples are no longer needed, so their buffer is reused for the output,
            // which has the same frame count.
            interleaved[2 * i] = out[0][i];
            interleaved[2 * i + 1] = out[1][i];
        }
        sf_writef_float (o, interleaved.data(), (sf_count_t) frames);
        sf_close (o);
    }

    // A run with no measurable CPU time reports a factor of 0 instead of dividing by zero; 10 s of
    // audio in 0.05 s gives 200. The floor on the peak keeps silence from asking for the logarithm
    // of zero.
    std::printf ("{\"cpuSeconds\": %.6f, \"realtimeFactor\": %.2f, \"latencySamples\": %d, "
                 "\"integratedLufs\": %.2f, \"truePeakDb\": %.3f, \"seconds\": %.3f}\n",
                 cpu, cpu > 0.0 ? seconds / cpu : 0.0, latency, lufs,
                 aurvel::gainToDecibels (std::max (truePeak, 1e-12)), seconds);
    return 0;
}
