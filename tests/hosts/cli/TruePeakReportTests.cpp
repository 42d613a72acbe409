// The true peak a render reports is read as the limiter saw the output, so it never stands above the ceiling
// on signals made to slip between samples, and it reads no lower than an independent, finer meter does.

#include "CliTestSupport.h"

#include <TruePeakMeter.h>
#include <TruePeakReference.h>

#include <gtest/gtest.h>

#include <cmath>

namespace aurvel::cli::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double seconds = 0.5;

enum class Shape
{
    sine,
    clippedSine,
    square
};

struct HardSignal
{
    const char* name;
    Shape shape;
    double cyclesPerSample;  // the frequency as a fraction of the rate
    double phase;            // radians
    double amplitude;        // before any clipping
    bool flatForTheDetector; // its content lies where the limiter's interpolation passes it whole
};

// Each stops at full level on the file's last sample, where a meter that assumes silence after it reads the
// cut's overshoot, which the limiter never saw.
const HardSignal hardSignals[] = {
    {"quarterRateAt0", Shape::sine, 0.25, 0.0, std::sqrt (2.0), true},
    {"quarterRateAt22", Shape::sine, 0.25, pi / 8.0, std::sqrt (2.0), true},
    {"quarterRateAt45", Shape::sine, 0.25, pi / 4.0, std::sqrt (2.0), true},
    {"quarterRateAt67", Shape::sine, 0.25, 3.0 * pi / 8.0, std::sqrt (2.0), true},
    {"nearHalfRate40", Shape::sine, 0.40, 0.7, 1.0, true},
    {"nearHalfRate45", Shape::sine, 0.45, 0.3, 1.0, false},
    {"nearHalfRate49", Shape::sine, 0.49, 1.1, 1.0, false},
    {"clippedSine", Shape::clippedSine, 1000.0 / 44100.0, 0.0, 4.0, true},
    {"squareWave", Shape::square, 1.0 / 8.3, 0.0, 1.0, true},
};

juce::AudioBuffer<float> make (const HardSignal& s, double rate)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, n);
    for (int i = 0; i < n; ++i)
    {
        const double angle = 2.0 * pi * s.cyclesPerSample * i + s.phase;
        double x = s.amplitude * std::sin (angle);
        if (s.shape == Shape::clippedSine)
            x = std::clamp (x, -1.0, 1.0);
        if (s.shape == Shape::square)
            x = std::sin (angle) >= 0.0 ? s.amplitude : -s.amplitude;
        audio.setSample (0, i, (float) x);
        audio.setSample (1, i, (float) (s.shape == Shape::square ? -x : x));
    }
    return audio;
}

struct ReportCase
{
    HardSignal signal;
    double rate;
};

void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.signal.name << " at " << c.rate << " Hz";
}

class TruePeakReport : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P (TruePeakReport, NeverAboveTheCeilingAndNeverUnderAFinerMeter)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    writeWav (in, make (c.signal, c.rate), c.rate, 32);

    // The dither adds a few steps of noise to what the limiter let through, and stays under the ceiling too.
    for (const auto& [bits, dither] : {std::pair{"32f", "none"}, {"24", "none"}, {"16", "tpdf"}, {"16", "shaped"}})
    {
        const auto result = runCli ({"render", path (in), path (out), "--bits", bits, "--dither", dither, "--json"});
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        const double ceilingDb = (double) json["settings"]["ceiling"];
        const double reportedDb = (double) json["outputTruePeakDb"];
        EXPECT_LE (reportedDb, ceilingDb) << bits << " bits, dither " << dither;

        // A sharper interpolator over the file, away from its end, where only the file's samples count.
        static const aurvel::test::TruePeakReference finer (33, 8, 9.0);
        const auto written = readAudio (out).samples;
        double interior = 0.0;
        for (int ch = 0; ch < written.getNumChannels(); ++ch)
        {
            const float* x = written.getReadPointer (ch);
            interior =
                std::max (interior, finer.read (x, written.getNumSamples(), 0, written.getNumSamples() - 64).peak);
        }
        // The limiter's interpolation is flat to about 0.42 of the rate and falls away above it (by 0.56 dB at
        // 0.45): a tone up there reads lower to the limiter and the report alike than to an ideal meter.
        if (c.signal.flatForTheDetector)
            EXPECT_GE (reportedDb, 20.0 * std::log10 (interior) - 0.2) << bits << " bits";
    }
}

std::vector<ReportCase> reportCases()
{
    std::vector<ReportCase> cases;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& s : hardSignals)
            cases.push_back ({s, rate});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (HardSignals, TruePeakReport, ::testing::ValuesIn (reportCases()),
                          [] (const auto& info) {
                              return std::string (info.param.signal.name) + "_" +
                                     std::to_string ((int) info.param.rate);
                          });

// The two readings of the end: with silence after it (a file measured on its own) and with the signal's own
// continuation (a render's output, as the limiter saw it), which a tone cut off at full level tells apart.
TEST (TruePeakMeterEnd, SilenceAfterTheLastSampleReadsTheCutAndTheContinuationDoesNot)
{
    const double rate = 44100.0;
    const double amplitude = 0.8;
    auto whole = make ({"", Shape::sine, 0.25, pi / 4.0, amplitude}, rate);
    // Faded in, so that only the end is a step.
    for (int ch = 0; ch < 2; ++ch)
        whole.applyGainRamp (ch, 0, 2000, 0.0f, 1.0f);
    // Cut after a rising pair of samples, where the step into silence overshoots most (by 9 %).
    const int n = whole.getNumSamples() - TruePeakMeter::continuationLength - 1;

    TruePeakMeter silenceAfter (2), continued (2), unflushed (2);
    for (auto* meter : {&silenceAfter, &continued, &unflushed})
        meter->process (whole.getArrayOfReadPointers(), n);
    silenceAfter.finish();
    const float* rest[2] = {whole.getReadPointer (0, n), whole.getReadPointer (1, n)};
    continued.finish (rest);

    EXPECT_LE (continued.getTruePeak(), amplitude * 1.0001);
    EXPECT_GE (continued.getTruePeak(), unflushed.getTruePeak()) << "the last intervals are read as well";
    EXPECT_GT (silenceAfter.getTruePeak(), amplitude * 1.03) << "the step into silence overshoots";
}

} // namespace
} // namespace aurvel::cli::test
