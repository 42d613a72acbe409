// Dither on 16- and 24-bit outputs: what it does to a tone at the level of the last bit, the noise it leaves and
// where the shaping puts it, and what it must leave alone (silence, a file already on the grid, float, the ceiling).

#include "CliTestSupport.h"

#include <Dither.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>

namespace aurvel::cli::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr double lsb = 1.0 / 32768.0;

// The amplitude of the component at hz, from a whole number of its cycles.
double amplitudeAt (const float* x, int n, double hz)
{
    const double w = 2.0 * pi * hz / rate;
    std::complex<double> sum;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * std::polar (1.0, -w * i);
    return 2.0 * std::abs (sum) / n;
}

void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto turn = std::polar (1.0, -2.0 * pi / (double) length);
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < length / 2; ++k, w *= turn)
            {
                const auto u = a[start + k], v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
        }
    }
}

// The mean power of error between lowHz and highHz, in squared steps of 16 bits, from averaged periodograms.
double bandPower (const std::vector<double>& error, double lowHz, double highHz)
{
    constexpr size_t length = 4096;
    double total = 0.0;
    int segments = 0;
    for (size_t start = 0; start + length <= error.size(); start += length, ++segments)
    {
        std::vector<std::complex<double>> bins (error.begin() + (long) start, error.begin() + (long) (start + length));
        fft (bins);
        for (size_t k = 1; k < length / 2; ++k)
        {
            const double hz = (double) k * rate / length;
            if (hz >= lowHz && hz < highHz)
                total += 2.0 * std::norm (bins[k]) / ((double) length * length);
        }
    }
    return total / segments / (lsb * lsb);
}

double decibels (double power)
{
    return 10.0 * std::log10 (power);
}

struct SineFigures
{
    double strongestHarmonicDbfs = -400.0; // of the 2nd to 10th
    double noiseLsb2 = 0.0;                // all of the error
    double below4kLsb2 = 0.0, above15kLsb2 = 0.0;
};

// A 1 kHz sine at -90 dBFS, ten seconds, through PUSH 0 into 16 bits with the given dither.
SineFigures renderQuietSine (const std::string& dither)
{
    ScratchFolder scratch;
    const int n = (int) (10 * rate);
    const auto sine = makeSine (1, n, rate, 1000.0, std::pow (10.0, -90.0 / 20.0));
    writeWav (scratch.file ("sine.wav"), sine, rate, 32);
    const auto result = runCli ({"render", path (scratch.file ("sine.wav")), path (scratch.file ("out.wav")), "--set",
                                 "push=0", "--bits", "16", "--dither", dither});
    EXPECT_EQ (result.exitCode, 0) << result.err;
    const auto out = readAudio (scratch.file ("out.wav")).samples;
    EXPECT_EQ (out.getNumSamples(), n);

    SineFigures f;
    for (int harmonic = 2; harmonic <= 10; ++harmonic)
        f.strongestHarmonicDbfs = std::max (
            f.strongestHarmonicDbfs, 20.0 * std::log10 (amplitudeAt (out.getReadPointer (0), n, 1000.0 * harmonic)));
    std::vector<double> error ((size_t) n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        error[(size_t) i] = (double) out.getSample (0, i) - (double) sine.getSample (0, i);
        sum += error[(size_t) i] * error[(size_t) i];
    }
    f.noiseLsb2 = sum / n / (lsb * lsb);
    f.below4kLsb2 = bandPower (error, 20.0, 4000.0);
    f.above15kLsb2 = bandPower (error, 15000.0, 24000.0);
    std::printf ("dither %-6s: strongest harmonic %.1f dBFS; error %.4f LSB^2 (%.1f dBFS), below 4 kHz %.1f dB, "
                 "above 15 kHz %.1f dB re 1 LSB^2\n",
                 dither.c_str(), f.strongestHarmonicDbfs, f.noiseLsb2, decibels (f.noiseLsb2 * lsb * lsb),
                 decibels (f.below4kLsb2), decibels (f.above15kLsb2));
    return f;
}

// Rounding alone turns a tone one step high into harmonics; TPDF two steps wide leaves noise of 1/12 (the rounding)
// plus 2/12 (the dither) squared steps, a quarter, and no harmonic above that noise (at -147 dBFS a bin here);
// the shaping moves that noise from below 4 kHz to above 15 kHz.
TEST (DitherSpectrum, AQuietSineLosesItsHarmonicsToNoiseWhereTheoryPutsIt)
{
    const auto none = renderQuietSine ("none");
    const auto tpdf = renderQuietSine ("tpdf");
    const auto shaped = renderQuietSine ("shaped");

    EXPECT_GT (none.strongestHarmonicDbfs, -115.0);
    EXPECT_LT (tpdf.strongestHarmonicDbfs, -130.0);
    EXPECT_LT (shaped.strongestHarmonicDbfs, -125.0);

    EXPECT_NEAR (tpdf.noiseLsb2, 3.0 / 12.0, 0.01);
    EXPECT_NEAR (tpdf.below4kLsb2, 3.0 / 12.0 * (3980.0 / 24000.0), 0.004);
    EXPECT_LT (decibels (shaped.below4kLsb2), decibels (tpdf.below4kLsb2) - 10.0);
    EXPECT_GT (decibels (shaped.above15kLsb2), decibels (tpdf.above15kLsb2) + 10.0);
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

struct DitherRun
{
    const char* bits;
    const char* dither; // nullptr: the default
    const char* extension;
};

const DitherRun ditheredRuns[] = {
    {"16", nullptr, "wav"}, {"16", "shaped", "wav"}, {"24", "tpdf", "flac"}, {"16", "shaped", "flac"}};

std::vector<std::string> renderArguments (const juce::File& in, const juce::File& out, const DitherRun& run)
{
    std::vector<std::string> arguments{"render", path (in), path (out), "--bits", run.bits};
    if (run.dither != nullptr)
        arguments.insert (arguments.end(), {"--dither", run.dither});
    return arguments;
}

// The noise is seeded: the same render gives the same file, whatever the block size.
TEST (DitherRenders, TheSameRenderIsTheSameFileByteForByte)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (3 * rate), rate), rate, 32);
    for (const auto& run : ditheredRuns)
    {
        const auto first = scratch.file (juce::String ("a.") + run.extension);
        const auto second = scratch.file (juce::String ("b.") + run.extension);
        ASSERT_EQ (runCli (renderArguments (in, first, run)).exitCode, 0);
        auto again = renderArguments (in, second, run);
        again.insert (again.end(), {"--block", "100"});
        ASSERT_EQ (runCli (again).exitCode, 0);
        EXPECT_TRUE (fileBytes (first) == fileBytes (second)) << run.bits << " " << (run.dither ? run.dither : "");
    }
}

// Exact zeros stay exact zeros: a silent start, a silence in the middle and a silent end, where the shaping's
// memory of the music must not ring on.
TEST (DitherRenders, DigitalSilenceStaysExactlyZero)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const int second = (int) rate;
    auto audio = makeTestSignal (2, 5 * second, rate);
    audio.clear (0, second);
    audio.clear (2 * second, second);
    audio.clear (4 * second, second);
    writeWav (in, audio, rate, 32);

    const auto floatOut = scratch.file ("float.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (floatOut), "--bits", "32f"}).exitCode, 0);
    const auto reference = readAudio (floatOut).samples;

    for (const auto& run : ditheredRuns)
    {
        const auto out = scratch.file (juce::String ("out.") + run.extension);
        ASSERT_EQ (runCli (renderArguments (in, out, run)).exitCode, 0);
        const auto written = readAudio (out).samples;
        ASSERT_EQ (written.getNumSamples(), reference.getNumSamples());
        int zeros = 0, kept = 0, dithered = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < written.getNumSamples(); ++i)
            {
                if (reference.getSample (c, i) == 0.0f)
                {
                    ++zeros;
                    kept += written.getSample (c, i) == 0.0f ? 1 : 0;
                }
                else if (std::abs (written.getSample (c, i) - reference.getSample (c, i)) > 0.0f)
                {
                    ++dithered;
                }
            }
        EXPECT_GT (zeros, 2 * 2 * second) << run.bits; // the three silences, less the tails the chain lets ring
        EXPECT_EQ (kept, zeros) << run.bits << " " << (run.dither ? run.dither : "");
        EXPECT_GT (dithered, (2 * written.getNumSamples() - zeros) / 2) << run.bits; // the music itself was dithered
    }
}

// PUSH 0 passes a file through unchanged, and a 16-bit file into 16 bits stays the same samples with any dither.
TEST (DitherRenders, PushZeroOfAnIntegerFileIsTheSameFile)
{
    const struct
    {
        int bits;
        const char* dither; // nullptr: the default for the depth
    } cases[] = {{16, "tpdf"}, {16, "shaped"}, {16, "none"}, {16, nullptr}, {24, nullptr}, {24, "tpdf"}};
    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto in = scratch.file ("in.wav");
        auto audio = makeTestSignal (2, (int) (3 * rate), rate);
        audio.applyGainRamp (0, (int) rate, 0.0f, 1.0f); // a fade in, down to the last bits
        writeWav (in, audio, rate, c.bits);
        const auto original = readAudio (in).samples;
        const auto out = scratch.file ("out.wav");
        std::vector<std::string> arguments{
            "render", path (in), path (out), "--set", "push=0", "--bits", std::to_string (c.bits)};
        if (c.dither != nullptr)
            arguments.insert (arguments.end(), {"--dither", c.dither});
        const auto result = runCli (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (largestDifference (readAudio (out).samples, original), 0.0f)
            << c.bits << " bits, dither " << (c.dither != nullptr ? c.dither : "(default)");
    }
}

// --dither none writes each sample of the float render as its nearest step, with no noise; a float output is
// never dithered.
TEST (DitherRenders, NoneIsTheNearestStepAndFloatIsNeverDithered)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (2 * rate), rate), rate, 32);
    const auto floatOut = scratch.file ("float.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (floatOut), "--bits", "32f"}).exitCode, 0);
    const auto floatRender = readAudio (floatOut).samples;

    auto nearest = floatRender;
    for (int c = 0; c < nearest.getNumChannels(); ++c)
        for (int i = 0; i < nearest.getNumSamples(); ++i)
        {
            const double step = std::floor ((double) nearest.getSample (c, i) * 32768.0 + 0.5);
            nearest.setSample (c, i, (float) (std::clamp (step, -32768.0, 32767.0) / 32768.0));
        }
    const auto none = scratch.file ("none.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (none), "--bits", "16", "--dither", "none"}).exitCode, 0);
    EXPECT_EQ (largestDifference (readAudio (none).samples, nearest), 0.0f);

    const auto shapedFloat = scratch.file ("shaped-float.wav");
    const auto result =
        runCli ({"render", path (in), path (shapedFloat), "--bits", "32f", "--dither", "shaped", "--json"});
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.json()["dither"].toString(), "none");
    EXPECT_EQ (largestDifference (readAudio (shapedFloat).samples, floatRender), 0.0f);
}

struct ReportedDither
{
    double rate;
    const char* bits;
    const char* asked; // nullptr: the default
    const char* applied;
    bool noted;
};

class DitherReport : public ::testing::TestWithParam<ReportedDither>
{
};

// The report names the dither applied, and says when the shaping falls back to TPDF at a rate it is not made for.
TEST_P (DitherReport, NamesWhatWasApplied)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) c.rate, c.rate), c.rate, 32);
    std::vector<std::string> arguments{"render", path (in), path (scratch.file ("out.wav")), "--bits", c.bits};
    if (c.asked != nullptr)
        arguments.insert (arguments.end(), {"--dither", c.asked});
    auto json = arguments;
    json.push_back ("--json");
    const auto result = runCli (json);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.json()["dither"].toString(), c.applied);
    EXPECT_EQ (result.json()["ditherNote"].isString(), c.noted);

    const auto text = runCli (arguments);
    ASSERT_EQ (text.exitCode, 0);
    EXPECT_EQ (text.out.find ("plain TPDF is used") != std::string::npos, c.noted) << text.out;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBits, DitherReport,
                          ::testing::Values (ReportedDither{48000.0, "16", nullptr, "tpdf", false},
                                             ReportedDither{48000.0, "24", nullptr, "none", false},
                                             ReportedDither{44100.0, "16", "shaped", "shaped", false},
                                             ReportedDither{96000.0, "16", "shaped", "tpdf", true},
                                             ReportedDither{22050.0, "24", "shaped", "tpdf", true},
                                             ReportedDither{48000.0, "32f", nullptr, "none", false}));

// A pick's render and a batch's songs take the option as render does.
TEST (DitherRenders, PicksAndBatchesTakeTheOption)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("song.wav");
    writeWav (in, makeTestSignal (2, (int) (8 * rate), rate), rate, 32);

    const auto pick = runCli ({"listen", path (in), "--pick", "1", "--out", path (scratch.file ("pick.wav")), "--bits",
                               "16", "--dither", "shaped", "--json"});
    ASSERT_EQ (pick.exitCode, 0) << pick.err;
    EXPECT_EQ (pick.json()["dither"].toString(), "shaped");

    const auto single = scratch.file ("single.wav");
    ASSERT_EQ (runCli ({"render", path (in), path (single), "--bits", "16", "--dither", "none"}).exitCode, 0);
    const auto folder = scratch.file ("batch");
    ASSERT_TRUE (folder.createDirectory());
    const auto batch =
        runCli ({"render", path (in), "--out-dir", path (folder), "--bits", "16", "--dither", "none", "--jobs", "1"});
    ASSERT_EQ (batch.exitCode, 0) << batch.err;
    EXPECT_EQ (largestDifference (readAudio (folder.getChildFile ("song.wav")).samples, readAudio (single).samples),
               0.0f);
}

TEST (DitherRenders, AnUnknownModeIsAUsageError)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, 4800, rate), rate, 32);
    for (const auto& arguments :
         {std::vector<std::string>{"render", path (in), path (scratch.file ("o.wav")), "--dither", "triangular"},
          std::vector<std::string>{"render", path (in), "--out-dir", path (scratch.get()), "--dither", "on"}})
    {
        const auto result = runCli (arguments);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_NE (result.err.find ("--dither must be none, tpdf or shaped"), std::string::npos) << result.err;
    }
    EXPECT_FALSE (scratch.file ("o.wav").exists());
}

std::vector<float> quantized (OutputDither::Setup setup, std::vector<float> samples)
{
    OutputDither dither;
    dither.prepare (setup);
    float* channels[] = {samples.data()};
    dither.process (channels, 1, (int) samples.size());
    return samples;
}

// What the file clips is left to it, a NaN included, and the feedback never runs away around them: every other
// sample lands on the grid within the shaping's reach of where it was.
TEST (OutputDither, LeavesFullScaleToTheFileAndStaysNearTheSignal)
{
    std::vector<float> samples;
    for (int i = 0; i < 4000; ++i)
        samples.push_back ((float) (0.9 * std::sin (0.05 * i)));
    samples[1000] = 1.5f;
    samples[1001] = -2.0f;
    samples[1002] = 1.0f;
    samples[1003] = std::numeric_limits<float>::quiet_NaN();
    for (const auto mode : {DitherMode::tpdf, DitherMode::shaped})
    {
        const auto out = quantized ({mode, 16, 48000.0}, samples);
        EXPECT_EQ (out[1000], 1.5f);
        EXPECT_EQ (out[1001], -2.0f);
        EXPECT_EQ (out[1002], 1.0f);
        EXPECT_TRUE (std::isnan (out[1003]));
        double farthest = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            if (i < 1000 || i > 1003)
            {
                const double step = (double) out[i] * 32768.0;
                ASSERT_EQ (step, std::floor (step)) << i;
                farthest = std::max (farthest, std::abs (step - (double) samples[i] * 32768.0));
            }
        // TPDF moves a sample by less than 1.5 steps; the shaping adds its filter's gain on the past errors.
        EXPECT_LT (farthest, mode == DitherMode::tpdf ? 1.5 : 12.0) << ditherModeName (mode);
    }
}

// Samples on the grid are kept while they run from the start or from an exact zero; once the signal has left the
// grid, a sample that falls on it is dithered like any other.
TEST (OutputDither, KeepsAnOnGridRunOnlyFromTheStartOrAfterSilence)
{
    std::vector<float> samples;
    const auto addSteps = [&samples]
    {
        for (int i = 0; i < 500; ++i)
            samples.push_back ((float) ((i % 37) + 1) / 32768.0f); // never an exact zero
    };
    addSteps();
    samples.push_back (0.3f / 32768.0f);
    addSteps();
    samples.push_back (0.0f);
    addSteps();
    const auto out = quantized ({DitherMode::tpdf, 16, 44100.0}, samples);
    const auto changedIn = [&] (size_t from)
    {
        int changed = 0;
        for (size_t i = from; i < from + 500; ++i)
            changed += out[i] != samples[i] ? 1 : 0;
        return changed;
    };
    EXPECT_EQ (changedIn (0), 0);
    EXPECT_GT (changedIn (501), 100);
    EXPECT_EQ (out[1001], 0.0f);
    EXPECT_EQ (changedIn (1002), 0);
}

} // namespace
} // namespace aurvel::cli::test
