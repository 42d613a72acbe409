// Files as they come: cut short, streamed with a size of 0xFFFFFFFF, chunks in an unusual order,
// 64-bit float, RF64, and formats the reader does not decode. Each fixture is made here, byte by byte
// where no writer makes it.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace aurvel::cli::test
{
namespace
{
constexpr double rate = 48000.0;

// Low byte first, whatever the byte order of the machine: 0x0102 becomes the bytes 02 01. The
// wider versions below are built from this one.
std::string le16 (int v)
{
    return {(char) (v & 0xff), (char) ((v >> 8) & 0xff)};
}

std::string le32 (juce::uint32 v)
{
    return le16 ((int) (v & 0xffff)) + le16 ((int) (v >> 16));
}

std::string le64 (juce::uint64 v)
{
    return le32 ((juce::uint32) v) + le32 ((juce::uint32) (v >> 32));
}

// The announced size is separate from the body so that a header can claim something untrue, such
// as 0xffffffff for a stream. An odd body gets the zero pad byte that RIFF requires, which the
// size does not count. The id must have four characters, since exactly four are read.
std::string chunk (const char* id, const std::string& body, juce::uint32 size)
{
    return std::string (id, 4) + le32 (size) + body + (body.size() % 2 != 0 ? std::string (1, '\0') : "");
}

std::string chunk (const char* id, const std::string& body)
{
    return chunk (id, body, (juce::uint32) body.size());
}

// The plain 16-byte form. For two channels of 32 bits a frame takes 2 * 32 / 8 = 8 bytes, which
// gives 384000 bytes per second at 48000 Hz.
std::string formatChunk (int tag, int channels, int bits)
{
    const int blockAlign = channels * bits / 8;
    return chunk ("fmt ", le16 (tag) + le16 (channels) + le32 ((juce::uint32) rate) +
                              le32 ((juce::uint32) (rate * blockAlign)) + le16 (blockAlign) + le16 (bits));
}

// The RIFF size covers everything after itself, so the four letters of WAVE are added to the
// chunks.
std::string riff (const std::string& chunks)
{
    return "RIFF" + le32 ((juce::uint32) (chunks.size() + 4)) + "WAVE" + chunks;
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// The test signal's samples as little-endian floats or doubles, interleaved.
template <typename Sample, typename Bits>
std::string interleaved (const juce::AudioBuffer<float>& signal, std::string (*encode) (Bits))
{
    std::string bytes;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int c = 0; c < signal.getNumChannels(); ++c)
        {
            // Going from float to double is exact, so the 64-bit file holds the very same values
            // and can be held to identical measurements.
            const Sample value = signal.getSample (c, i);
            Bits raw;
            // Copies the bit pattern, not the number, so Bits must be an integer type as wide as
            // Sample.
            std::memcpy (&raw, &value, sizeof (raw));
            bytes += encode (raw);
        }
    return bytes;
}

std::string floatSamples (const juce::AudioBuffer<float>& signal)
{
    return interleaved<float, juce::uint32> (signal, le32);
}

std::string doubleSamples (const juce::AudioBuffer<float>& signal)
{
    return interleaved<double, juce::uint64> (signal, le64);
}

class DamagedInput : public ::testing::Test
{
protected:
    // Expects success and returns the parsed JSON. A test that must also rule out warnings passes
    // err to get the stderr text.
    juce::var measure (const juce::File& file, std::string* err = nullptr)
    {
        const auto result = runCli ({"measure", path (file), "--json"});
        EXPECT_EQ (result.exitCode, 0) << file.getFileName() << ": " << result.err;
        if (err != nullptr)
            *err = result.err;
        return result.json();
    }

    ScratchFolder scratch;
    juce::AudioBuffer<float> signal = makeTestSignal (2, 24000, rate);
};

// Headers that are unusual but honest read the same audio as a plain 32-bit float WAV of it.
TEST_F (DamagedInput, UnusualButHonestWavsReadAsThePlainOne)
{
    const auto plain = scratch.file ("plain.wav");
    writeBytes (plain, riff (formatChunk (3, 2, 32) + chunk ("data", floatSamples (signal))));
    const auto floats = floatSamples (signal);

    // Each variant carries the same samples and differs only in its wrapping: wider samples, the
    // format after the data, unknown sizes, or the real sizes moved to a ds64 chunk while the
    // 32-bit fields hold 0xffffffff.
    const std::pair<const char*, std::string> variants[] = {
        {"double.wav", riff (formatChunk (3, 2, 64) + chunk ("data", doubleSamples (signal)))},
        {"dataFirst.wav", riff (chunk ("LIST", "INFOsome") + chunk ("data", floats) + formatChunk (3, 2, 32))},
        // A tool streaming into a pipe cannot know the sizes: both read as "up to the end of the file".
        {"streamed.wav",
         "RIFF" + le32 (0xffffffffu) + "WAVE" + formatChunk (3, 2, 32) + chunk ("data", floats, 0xffffffffu)},
        {"rf64.wav", "RF64" + le32 (0xffffffffu) + "WAVE" +
                         chunk ("ds64", le64 (floats.size() + 100) + le64 (floats.size()) +
                                            le64 ((juce::uint64) signal.getNumSamples()) + le32 (0)) +
                         formatChunk (3, 2, 32) + chunk ("data", floats, 0xffffffffu)},
    };

    const auto reference = measure (plain);
    for (const auto& [name, bytes] : variants)
    {
        const auto file = scratch.file (name);
        writeBytes (file, bytes);
        std::string err;
        const auto json = measure (file, &err);
        // A successful exit is not enough: a warning here would mean that an honest header was
        // taken for a damaged file.
        EXPECT_TRUE (err.empty()) << name << ": " << err;
        // Compared without tolerance, since equal samples must give equal figures; a single frame
        // lost or added would change the length.
        for (const auto* figure : {"seconds", "integratedLufs", "samplePeakDb", "truePeakDb", "maxShortTermLufs"})
            EXPECT_EQ ((double) json[figure], (double) reference[figure]) << name << " " << figure;
    }
}

struct CutCase
{
    const char* name;
    const char* extension;
    double keptFraction; // of the file's bytes
};

// DamagedInput is already a GoogleTest fixture, so only the parameter interface is added. Deriving
// from TestWithParam would bring in a second Test base.
class CutShort : public DamagedInput, public ::testing::WithParamInterface<CutCase>
{
};

// A file cut short is processed as far as it goes, with one warning line, and reported at its real length.
TEST_P (CutShort, RendersWhatIsThereWithOneWarning)
{
    const auto& c = GetParam();
    const auto song = makeTestSignal (2, (int) (2 * rate), rate);
    const auto in = scratch.file (juce::String ("in.") + c.extension);
    const auto out = scratch.file ("out.wav");
    if (juce::String (c.extension) == "wav")
        writeWav (in, song, rate, 16);
    else if (juce::String (c.extension) == "aiff")
    {
        juce::AiffAudioFormat aiff;
        writeWithFormat (aiff, in, song, rate, 16);
    }
    else
    {
        juce::FlacAudioFormat flac;
        writeWithFormat (flac, in, song, rate, 16);
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (in.loadFileAsData (bytes));
    // Cuts the bytes but leaves the header as written, so the file still announces two seconds.
    // The 16-bit WAV has 384000 bytes of samples, and a quarter of it holds about half a second.
    writeBytes (in, std::string ((const char*) bytes.getData(), (size_t) (bytes.getSize() * c.keptFraction)));

    const auto result = runCli ({"render", path (in), path (out), "--json"});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err.find ('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_NE (result.err.find ("warning"), std::string::npos) << result.err;
    EXPECT_NE (result.err.find (path (in)), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("announces 2.00 s"), std::string::npos) << result.err;

    const double seconds = result.json()["seconds"];
    // For a quarter of the file this allows 0.2 to 0.6 s, for half of it 0.7 to 1.1 s. The range
    // is wide because compressed FLAC bytes do not map evenly to time and an incomplete last frame
    // cannot be decoded.
    EXPECT_LT (seconds, 2.0 * c.keptFraction + 0.1);
    EXPECT_GT (seconds, 2.0 * c.keptFraction - 0.3);
    EXPECT_NE (result.err.find ("holds " + juce::String (seconds, 2).toStdString() + " s"), std::string::npos)
        << result.err;
    // The output must be as long as the reported duration, not the announced one. Rounding undoes
    // the small error of having divided by the rate.
    EXPECT_EQ (readAudio (out).samples.getNumSamples(), (int) std::llround (seconds * rate));
}

const CutCase cutCases[] = {
    {"wav", "wav", 0.25},
    {"aiff", "aiff", 0.5},
    {"flac", "flac", 0.5},
};

INSTANTIATE_TEST_SUITE_P (Cases, CutShort, ::testing::ValuesIn (cutCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// What the reader does not decode is named for what it is, not called "not audio".
TEST_F (DamagedInput, UndecodableFormatsAreNamed)
{
    // An even length, so no pad byte is added. The content is filler: the headers alone must
    // decide the message.
    const std::string someBytes (4000, '\x11');
    const std::pair<std::string, const char*> cases[] = {
        {riff (formatChunk (7, 1, 8) + chunk ("data", someBytes)), "mu-law"},
        {riff (formatChunk (6, 1, 8) + chunk ("data", someBytes)), "A-law"},
        {riff (formatChunk (0x11, 2, 4) + chunk ("data", someBytes)), "IMA ADPCM"},
        {riff (formatChunk (2, 2, 4) + chunk ("data", someBytes)), "Microsoft ADPCM"},
        {riff (formatChunk (1, 2, 12) + chunk ("data", someBytes)), "12-bit PCM"},
        {riff (chunk ("data", someBytes)), "without a format chunk"},
        {riff (formatChunk (1, 2, 16)), "holds no audio"},
        {"OggS" + std::string (24, '\0') + "\x13OpusHead" + someBytes, "Opus audio in an Ogg file"},
        {"ID3\x04" + someBytes, "MP3"},
    };
    int number = 0;
    for (const auto& [bytes, message] : cases)
    {
        // Everything is named .wav, even the Ogg and MP3 samples, so the format can only be
        // recognised from the bytes.
        const auto file = scratch.file ("odd" + juce::String (number++) + ".wav");
        writeBytes (file, bytes);
        const auto result = runCli ({"measure", path (file)});
        EXPECT_EQ (result.exitCode, 1) << message;
        EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
        // The general message for files that are no audio must not appear, even next to the
        // specific one.
        EXPECT_EQ (result.err.find ("not a WAV, AIFF"), std::string::npos) << result.err;
    }
}

} // namespace
} // namespace aurvel::cli::test
