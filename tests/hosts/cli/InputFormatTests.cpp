// Inputs as users bring them: AIFF of every sample size and AIFF-C, chained Ogg Vorbis, files whose name
// says another format than their bytes, garbage and audio on standard input, and samples that are not
// finite or near the largest float. The fixtures are made here, byte by byte where no writer makes them.

#include "CliTestSupport.h"

#include <AudioInput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace aurvel::cli::test
{
namespace
{
using namespace std::string_literals;

// Builds audio files in memory, damages or relabels some of them, and checks what the readers and
// the command-line program make of them. The byte helpers feed makeAiff, which returns a file's
// bytes together with the floats a reader must produce, so decoding is compared with a computed
// answer and not with another decoder. WAV, FLAC and Ogg files come from writers and are then
// patched or concatenated as byte strings. Tests write these bytes to a scratch folder, then
// either decode them in process through readAll or run the program and judge its exit code, JSON,
// error text and leftover files. All offsets used for patching depend on the exact layouts built
// or written here.
constexpr double rate = 48000.0;

// High byte first. Both bytes are masked, so bits above the low 16 are dropped, and the brace list
// keeps zero bytes that a C string would end at.
std::string be16 (int v)
{
    return {(char) ((v >> 8) & 0xff), (char) (v & 0xff)};
}

// Both halves go through be16, so the order is big-endian throughout: 0x12345678 becomes 12 34 56
// 78.
std::string be32 (juce::uint32 v)
{
    return be16 ((int) (v >> 16)) + be16 ((int) (v & 0xffff));
}

// Low byte first, as the size fields of a WAV need; the AIFF builder uses the big-endian helpers
// instead.
std::string le32 (juce::uint32 v)
{
    return {(char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff), (char) (v >> 24)};
}

// A whole rate as the 80-bit extended number AIFF stores.
std::string extended (double value)
{
    // The value must be at least 1 and whole: the cast below drops any fraction, and zero has no
    // logarithm. For 48000 the exponent is 15.
    const int exponent = (int) std::floor (std::log2 (value));
    // The shift puts the leading one at bit 63, because this format stores its integer bit
    // explicitly. 48000 is 0xBB80, and shifted by 48 it becomes 0xBB80000000000000.
    const auto mantissa = (juce::uint64) value << (63 - exponent);
    // The sign bit stays 0 and the exponent is biased by 16383: 48000 gives 16398, so the ten
    // bytes are 40 0E BB 80 and six zeros.
    std::string bytes = be16 (16383 + exponent);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += (char) ((mantissa >> shift) & 0xff);
    return bytes;
}

// The size field holds the body's length without the pad byte that follows an odd body. The pad
// must be a string literal with the s suffix, since a plain "\0" would add nothing. An enclosing
// FORM does count the pad, because it measures the finished chunks.
std::string chunk (const char* id, const std::string& body)
{
    return std::string (id, 4) + be32 ((juce::uint32) body.size()) + body + (body.size() % 2 != 0 ? "\0"s : ""s);
}

// The assertion returns from this helper only, so after a failed write the calling test is marked
// as failed but goes on.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return {static_cast<const char*> (block.getData()), block.getSize()};
}

// The result is sized from the length the reader reports, and pieces are appended until a read
// returns zero or less. The reader must therefore deliver no more frames than it announced; if it
// delivers fewer, the rest of the buffer is not filled in.
juce::AudioBuffer<float> readAll (const juce::File& file)
{
    const auto input = openAudioInput (file);
    juce::AudioBuffer<float> samples (input->getNumChannels(), (int) input->getLengthInSamples());
    juce::AudioBuffer<float> piece (input->getNumChannels(), 1000);
    // The condition assigns got before anything uses it, and the position moves on only after all
    // channels of the piece are copied.
    for (int got, at = 0; (got = input->read (piece, piece.getNumSamples())) > 0; at += got)
        for (int c = 0; c < samples.getNumChannels(); ++c)
            samples.copyFrom (c, at, piece, c, 0, got);
    return samples;
}

// How an AIFF or AIFF-C case codes its samples, and what a reader must make of them.
struct AiffCoding
{
    const char* compression; // nullptr for plain AIFF
    // Significant bits, not stored bits: 12 takes two bytes in the file. Floating codings need 32
    // or 64 here.
    int bits;
    // Applied to integer samples only; makeAiff writes floating ones big-endian whatever this
    // says.
    bool littleEndian = false;
    bool floating = false;
};

// A two-channel sine at 0.3 of full scale: every integer sample left-justified in whole bytes with its pad
// bits set (which a reader must ignore), and the floats a reader must make of it.
struct AiffFixture
{
    std::string bytes;
    // Built from the quantised sample before the pad bits are added, so it can be compared exactly
    // with what was decoded.
    juce::AudioBuffer<float> expected;
};

// The samples are generated first, since the chunk sizes depend on them, and then wrapped in
// chunks. The second channel runs one radian ahead of the first, so swapped channels would show as
// a difference.
AiffFixture makeAiff (const AiffCoding& coding, int frames)
{
    // Integer sizes round up to whole bytes: 1 to 8 bits take one, 12 take two, 20 take three.
    const int bytesPerSample = coding.floating ? coding.bits / 8 : (coding.bits + 7) / 8;
    AiffFixture fixture;
    fixture.expected.setSize (2, frames);
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const double x = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate + c);
            std::string sample;
            if (coding.floating && coding.bits == 32)
            {
                const float value = (float) x;
                juce::uint32 raw;
                std::memcpy (&raw, &value, 4);
                sample = be32 (raw);
                fixture.expected.setSample (c, i, value);
            }
            else if (coding.floating)
            {
                // The 64-bit pattern is written high word first, while the expected value is the
                // same double narrowed to float.
                juce::uint64 raw;
                std::memcpy (&raw, &x, 8);
                sample = be32 ((juce::uint32) (raw >> 32)) + be32 ((juce::uint32) raw);
                fixture.expected.setSample (c, i, (float) x);
            }
            else
            {
                // Full scale is one step short of the top on the positive side. For 12 bits top is
                // 2048, and frame 0 of the second channel, about 0.25244, becomes round(0.25244 *
                // 2047) = 517, or 0x205. With 1 bit the factor is 0, so every sample is zero and
                // only the pad bits are set.
                const double top = std::ldexp (1.0, coding.bits - 1);
                const auto q = (juce::int64) std::clamp (std::round (x * (top - 1.0)), -top, top - 1.0);
                // Moves the sample to the top of a 32-bit word; going through an unsigned type
                // keeps the shift of negative values well defined. 0x205 at 12 bits becomes
                // 0x20500000.
                const auto justified = (juce::uint32) ((juce::uint64) q << (32 - coding.bits));
                // The bits below the sample. 32 bits need their own case, because shifting a
                // 32-bit value by 32 is undefined; the next line has the same case for four bytes.
                const juce::uint32 padding = coding.bits == 32 ? 0u : (0xffffffffu >> coding.bits);
                const juce::uint32 pastTheBytes = bytesPerSample == 4 ? 0u : 0xffffffffu >> (8 * bytesPerSample);
                // Sets only those pad bits that fall inside the stored bytes. For the 12-bit
                // example padding is 0x000FFFFF and pastTheBytes 0x0000FFFF, so the word becomes
                // 0x205F0000 and the file gets 20 5F.
                const juce::uint32 stored = justified | (padding & ~pastTheBytes);
                for (int b = 0; b < bytesPerSample; ++b)
                    sample += (char) (stored >> (24 - 8 * b));
                // Reverses whole bytes of one sample, so the pad bits stay in its least
                // significant byte, which now comes first.
                if (coding.littleEndian)
                    std::reverse (sample.begin(), sample.end());
                // Uses justified, not stored, so a reader that lets pad bits through misses this
                // value. As a float the divisor rounds to 2^31, so the example gives 517/2048.
                fixture.expected.setSample (c, i, (float) (juce::int32) justified / (float) 0x7fffffff);
            }
            data += sample;
        }

    const bool compressed = coding.compression != nullptr;
    // The order is fixed by the format: channels, frames, bits, rate. The refusal test patches the
    // bits by their offset in this chunk.
    std::string common = be16 (2) + be32 ((juce::uint32) frames) + be16 (coding.bits) + extended (rate);
    if (compressed)
        common += std::string (coding.compression, 4) + std::string (2, '\0'); // and an empty name
    // The two zero words opening SSND are its offset and block size, so the samples start right
    // after them.
    std::string chunks = (compressed ? chunk ("FVER", be32 (0xa2805140u)) : ""s) + chunk ("COMM", common) +
                         chunk ("SSND", be32 (0) + be32 (0) + data);
    // The FORM size covers the four-byte type and all chunks with their padding, but not the eight
    // bytes of its own header.
    fixture.bytes = "FORM" + be32 ((juce::uint32) chunks.size() + 4) + (compressed ? "AIFC" : "AIFF") + chunks;
    return fixture;
}

// What the programs this test started left in its temporary folder (the scratch folders are not theirs).
juce::StringArray leftInTheTemporaryFolder()
{
    // Looks at files directly in that folder, not in folders below it. The names are returned, and
    // not just a count, so that a failing test can print them.
    juce::StringArray names;
    for (const auto& left :
         temporaryFolderOfTheseTests().findChildFiles (juce::File::findFiles, false, "*aurvel-cli-*"))
        names.add (left.getFileName());
    return names;
}

class InputFormats : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so tests can reuse names such as
    // out.wav without sharing this member.
    ScratchFolder scratch;
};

TEST_F (InputFormats, AiffOfEverySampleSizeReadsAsItsSamples)
{
    std::vector<AiffCoding> codings;
    for (int bits = 1; bits <= 32; ++bits)
        codings.push_back ({nullptr, bits});
    codings.push_back ({"NONE", 24});
    codings.push_back ({"twos", 16});
    codings.push_back ({"sowt", 16, true});
    codings.push_back ({"sowt", 20, true});
    codings.push_back ({"fl32", 32, false, true});
    codings.push_back ({"fl64", 64, false, true});

    for (const auto& coding : codings)
    {
        SCOPED_TRACE (juce::String (coding.compression != nullptr ? coding.compression : "AIFF") + " " +
                      juce::String (coding.bits) + " bits");
        const auto fixture = makeAiff (coding, 480);
        const auto file = scratch.file (coding.compression != nullptr ? "in.aifc" : "in.aiff");
        writeBytes (file, fixture.bytes);
        // Decoded in process, so the samples themselves are compared and not just figures measured
        // from them.
        const auto decoded = readAll (file);
        ASSERT_EQ (decoded.getNumSamples(), 480);
        // The difference must be exactly zero: a tolerance could hide pad bits read as signal,
        // which at larger sample sizes are tiny.
        EXPECT_EQ (largestDifference (decoded, fixture.expected), 0.0f);
    }

    // The same through the program: a 12-bit sine measures what its 24-bit twin does.
    const auto twelve = scratch.file ("twelve.aiff"), wide = scratch.file ("wide.aiff");
    writeBytes (twelve, makeAiff ({nullptr, 12}, 48000).bytes);
    writeBytes (wide, makeAiff ({nullptr, 24}, 48000).bytes);
    const auto a = runCli ({"measure", path (twelve), "--json"}), b = runCli ({"measure", path (wide), "--json"});
    ASSERT_EQ (a.exitCode, 0) << a.err;
    ASSERT_EQ (b.exitCode, 0) << b.err;
    // The tolerance allows for the coarser rounding at 12 bits.
    EXPECT_NEAR ((double) a.json()["integratedLufs"], (double) b.json()["integratedLufs"], 0.05);
}

TEST_F (InputFormats, AiffThatCannotBeReadIsRefusedInOneLine)
{
    const auto sine = makeAiff ({nullptr, 16}, 480).bytes;
    auto withBits = [&sine] (int bits)
    {
        auto bytes = sine;
        // Skips the chunk's id and size (8 bytes), then channels and frames (2 + 4), to reach the
        // bits field. Two bytes replace two, so every size in the file still holds.
        const auto at = bytes.find ("COMM") + 8 + 6;
        bytes.replace (at, 2, be16 (bits));
        return bytes;
    };
    auto compressedAs = [] (const char* type)
    {
        auto bytes = makeAiff ({"NONE", 16}, 480).bytes;
        // The first match is the compression type, since COMM is written ahead of the samples. The
        // new type must also have four characters, or the chunk sizes would be wrong.
        bytes.replace (bytes.find ("NONE"), 4, type);
        return bytes;
    };
    // The last case cuts a plain AIFF before COMM, which leaves only the 12-byte FORM header,
    // still announcing the full size.
    const std::pair<std::string, const char*> cases[] = {
        {withBits (0), "0-bit samples, which is not supported; 1 to 32 bits are"},
        {withBits (33), "33-bit samples, which is not supported; 1 to 32 bits are"},
        {compressedAs ("ulaw"), "compressed as \"ulaw\", which is not supported"},
        {compressedAs ("ima4"), "compressed as \"ima4\", which is not supported"},
        {sine.substr (0, sine.find ("COMM")), "without a common chunk"},
    };
    for (const auto& [bytes, message] : cases)
    {
        const auto file = scratch.file ("odd.aiff");
        writeBytes (file, bytes);
        const auto result = runCli ({"render", path (file), path (scratch.file ("out.wav"))});
        EXPECT_EQ (result.exitCode, 1) << message;
        EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
        // Trimming first means the final line break is not counted as another line.
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (result.err).trim()).size(), 1) << result.err;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

// Streams concatenated, as `cat a.ogg b.ogg` makes them.
TEST_F (InputFormats, ChainedOggVorbisReadsEveryStreamOfOneFormat)
{
    auto oggOf = [this] (int channels, double sampleRate, double seconds, const char* name)
    {
        juce::OggVorbisAudioFormat ogg;
        const auto file = scratch.file (name);
        writeWithFormat (ogg, file, makeSine (channels, (int) (seconds * sampleRate), sampleRate, 440.0, 0.3),
                         sampleRate, 16);
        return readBytes (file);
    };
    const auto first = oggOf (2, rate, 4.0, "first.ogg");

    const auto chained = scratch.file ("chained.ogg");
    writeBytes (chained, first + oggOf (2, rate, 4.0, "second.ogg"));
    const auto read = runCli ({"measure", path (chained), "--json"});
    ASSERT_EQ (read.exitCode, 0) << read.err;
    // Twice four seconds: a reader that stopped at the end of the first stream would report 4.
    EXPECT_NEAR ((double) read.json()["seconds"], 8.0, 0.001);

    // Each case starts with the same good stereo stream, so the change is met only in the second
    // stream. One changes the channels alone, the other the rate alone.
    const std::pair<std::string, const char*> changes[] = {
        {first + oggOf (1, rate, 4.0, "mono.ogg"), "from 2 channels at 48000 Hz to 1 channel at 48000 Hz"},
        {first + oggOf (2, 44100.0, 4.0, "slower.ogg"), "from 2 channels at 48000 Hz to 2 channels at 44100 Hz"},
    };
    for (const auto& [bytes, message] : changes)
    {
        const auto file = scratch.file ("changing.ogg");
        writeBytes (file, bytes);
        const auto out = scratch.file ("out.wav");
        const auto result = runCli ({"render", path (file), path (out)});
        EXPECT_EQ (result.exitCode, 1) << result.err;
        EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (result.err).trim()).size(), 1) << result.err;
        // The first stream could have been rendered, yet no part of it may remain under the output
        // name.
        EXPECT_FALSE (out.exists());
        EXPECT_FALSE (scratch.listFiles().joinIntoString (" ").contains (".part")) << "no temporary file is left";
    }
}

TEST_F (InputFormats, TheReaderIsChosenByTheBytesNotTheName)
{
    const auto signal = makeTestSignal (2, (int) rate, rate);
    const auto wav = scratch.file ("real.wav");
    writeWav (wav, signal, rate, 16);
    juce::FlacAudioFormat flac;
    const auto flacFile = scratch.file ("real.flac");
    writeWithFormat (flac, flacFile, signal, rate, 16);

    struct Case
    {
        std::string bytes;
        const char* name;
        const char* refusal; // nullptr: read, as one second of audio
    };
    // The name and the content disagree in most of these cases. The Opus one is a bare Ogg page
    // header: 26 bytes, a segment count of 1, a segment length of 19, then the packet that starts
    // with OpusHead. It holds enough to be recognised, not to be decoded.
    const Case cases[] = {
        {makeAiff ({nullptr, 16}, (int) rate).bytes, "aiff-named.wav", nullptr},
        {makeAiff ({"sowt", 16, true}, (int) rate).bytes, "compressed.aifc", nullptr},
        {readBytes (wav), "wav-named.aiff", nullptr},
        {readBytes (flacFile), "flac-named.ogg", nullptr},
        {"just some text, no audio in it at all\n", "text.flac", "is not a WAV, AIFF, FLAC or Ogg Vorbis audio file"},
        {"OggS" + std::string (22, '\0') + "\x01\x13OpusHead" + std::string (200, '\x11'), "opus.ogg",
         "is Opus audio in an Ogg file, which is not supported; WAV, AIFF, FLAC and Ogg Vorbis are"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.file (c.name);
        writeBytes (file, c.bytes);
        const auto result = runCli ({"measure", path (file), "--json"});
        if (c.refusal == nullptr)
        {
            ASSERT_EQ (result.exitCode, 0) << result.err;
            EXPECT_NEAR ((double) result.json()["seconds"], 1.0, 1e-6);
            continue;
        }
        EXPECT_EQ (result.exitCode, 1);
        const auto line = juce::String (result.err).trim();
        EXPECT_TRUE (line.contains (c.refusal)) << line;
        // First and last position agree when the phrase occurs once, and also when it is absent,
        // as for the plain text. It fails only if the message says it twice.
        EXPECT_EQ (line.indexOf ("which is not supported"), line.lastIndexOf ("which is not supported")) << line;
    }
}

TEST_F (InputFormats, StandardInputIsJudgedByItsFirstBytes)
{
    const auto out = scratch.file ("out.wav");
    // This device never reaches an end, so the program has to refuse after a limited number of
    // bytes; waiting for the end of input would hang the test.
    const auto garbage = runCliWithInput ({"render", "-", path (out)}, juce::File ("/dev/urandom"));
    EXPECT_EQ (garbage.exitCode, 1);
    EXPECT_NE (garbage.err.find ("\"standard input\""), std::string::npos) << garbage.err;
    EXPECT_FALSE (out.exists());
    EXPECT_TRUE (leftInTheTemporaryFolder().isEmpty()) << leftInTheTemporaryFolder().joinIntoString (", ");

    const auto empty = runCliWithInput ({"measure", "-"}, juce::File ("/dev/null"));
    EXPECT_EQ (empty.exitCode, 1);
    EXPECT_NE (empty.err.find ("\"standard input\" is empty"), std::string::npos) << empty.err;
}

// WAV and FLAC are read as they arrive, with no temporary folder to write to; AIFF and Ogg Vorbis, whose
// readers seek, are kept in one, and the copy is gone when the command ends.
TEST_F (InputFormats, StandardInputStreamsWhatItCanAndStagesTheRest)
{
    const auto signal = makeTestSignal (2, (int) (2.0 * rate), rate);
    const auto wav = scratch.file ("in.wav");
    writeWav (wav, signal, rate, 24);
    auto streamed = readBytes (wav);
    // Overwrites the four size bytes after the data id. The length claimed is now far beyond the
    // two seconds present, so the duration has to come from where the input ends.
    streamed.replace (streamed.find ("data") + 4, 4, le32 (0xffffffffu)); // as tools that stream into a pipe
    const auto streamedWav = scratch.file ("streamed.wav");
    writeBytes (streamedWav, streamed);
    juce::FlacAudioFormat flac;
    const auto flacFile = scratch.file ("in.flac");
    writeWithFormat (flac, flacFile, signal, rate, 24);
    // As an encoder writing into a pipe leaves it: no total length in the stream header.
    auto unsized = readBytes (flacFile);
    // The 36-bit frame total starts in the low half of byte 21: 4 bytes of marker, 4 of block
    // header, 10 of block and frame sizes, then 28 bits of rate, channels and sample size. The
    // high half belongs to the sample size and must be kept. With the next four bytes cleared too
    // the total is 0, which FLAC defines as unknown.
    unsized[21] = (char) (unsized[21] & 0xf0);
    unsized.replace (22, 4, std::string (4, '\0'));
    const auto unsizedFlac = scratch.file ("unsized.flac");
    writeBytes (unsizedFlac, unsized);
    juce::OggVorbisAudioFormat ogg;
    const auto oggFile = scratch.file ("in.ogg"), monoOgg = scratch.file ("mono.ogg");
    writeWithFormat (ogg, oggFile, signal, rate, 16);
    writeWithFormat (ogg, monoOgg, makeTestSignal (1, (int) rate, rate), rate, 16);
    const auto secondOgg = scratch.file ("second.ogg");
    writeWithFormat (ogg, secondOgg, signal, rate, 16);
    const auto chained = scratch.file ("chained.ogg"), changing = scratch.file ("changing.ogg");
    writeBytes (chained, readBytes (oggFile) + readBytes (secondOgg));
    writeBytes (changing, readBytes (oggFile) + readBytes (monoOgg));
    const auto aiff = scratch.file ("in.aiff");
    writeBytes (aiff, makeAiff ({nullptr, 24}, (int) (2.0 * rate)).bytes);

    // Nothing is created at this path in the test. It serves two opposite checks: the streamed
    // inputs must succeed with it, and the staged ones must fail with it.
    const std::string noTemporaryFolder = "TMPDIR=" + path (scratch.file ("missing"));
    const auto out = scratch.file ("out.wav");
    const std::pair<juce::File, double> streamedCases[] = {
        {wav, 2.0}, {streamedWav, 2.0}, {flacFile, 2.0}, {unsizedFlac, 2.0}};
    for (const auto& [file, seconds] : streamedCases)
        for (const auto& command :
             std::vector<std::vector<std::string>>{{"measure", "-", "--json"}, {"render", "-", path (out), "--json"}})
        {
            SCOPED_TRACE (file.getFileName() + " " + command[0]);
            const auto result = runCliWithInput (command, file, noTemporaryFolder);
            ASSERT_EQ (result.exitCode, 0) << result.err;
            EXPECT_NEAR ((double) result.json()["seconds"], seconds, 1e-3);
            // Even the WAV with the oversized length must give no warning here, unlike the
            // truncated file at the end of this test.
            EXPECT_EQ (result.err, "");
        }

    // Such a FLAC saved as a file is as long as it turns out to be, for a plot too.
    const auto plotted =
        runCli ({"render", path (unsizedFlac), path (out), "--plot", path (scratch.file ("unsized.png")), "--json"});
    ASSERT_EQ (plotted.exitCode, 0) << plotted.err;
    EXPECT_NEAR ((double) plotted.json()["seconds"], 2.0, 1e-6);
    EXPECT_TRUE (scratch.file ("unsized.png").existsAsFile());

    const std::pair<juce::File, double> stagedCases[] = {{aiff, 2.0}, {oggFile, 2.0}, {chained, 4.0}};
    for (const auto& [file, seconds] : stagedCases)
    {
        SCOPED_TRACE (file.getFileName());
        const auto staged = runCliWithInput ({"render", "-", path (out), "--json"}, file);
        ASSERT_EQ (staged.exitCode, 0) << staged.err;
        const auto alone = runCli ({"measure", path (file), "--json"});
        // Staging must not change the length: the piped input and the same file opened by path
        // have to agree exactly, while the next check ties both to the true duration.
        EXPECT_EQ ((double) staged.json()["seconds"], (double) alone.json()["seconds"]);
        EXPECT_NEAR ((double) staged.json()["seconds"], seconds, 1e-3);
        EXPECT_TRUE (leftInTheTemporaryFolder().isEmpty()) << leftInTheTemporaryFolder().joinIntoString (", ");
        // The same input that just succeeded now fails, which shows that the copy in the temporary
        // folder is really needed for it.
        const auto unstaged = runCliWithInput ({"measure", "-"}, file, noTemporaryFolder);
        EXPECT_EQ (unstaged.exitCode, 1);
        EXPECT_NE (unstaged.err.find ("could not keep \"standard input\" in the temporary folder"), std::string::npos)
            << unstaged.err;
    }

    // A chain that changes its format is refused in one line, naming the pipe; OUT is not written.
    out.deleteFile();
    const auto refused = runCliWithInput ({"render", "-", path (out)}, changing);
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_NE (refused.err.find ("\"standard input\" is a chained Ogg Vorbis file whose stream 2 of 2 changes from 2 "
                                 "channels at 48000 Hz to 1 channel at 48000 Hz"),
               std::string::npos)
        << refused.err;
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (refused.err).trim()).size(), 1) << refused.err;
    // Earlier renders in this test wrote the same file, so this check depends on the deletion made
    // just before the run.
    EXPECT_FALSE (out.exists());
    EXPECT_FALSE (scratch.listFiles().joinIntoString (" ").contains (".part")) << "no temporary file is left";

    const auto cut = scratch.file ("cut.wav");
    // Two seconds of 24-bit stereo are 96000 * 6 = 576000 bytes, so the cut leaves well under half
    // a second while the header still announces everything. That is a warning and not a failure.
    writeBytes (cut, readBytes (wav).substr (0, 100000));
    const auto early = runCliWithInput ({"measure", "-"}, cut);
    EXPECT_EQ (early.exitCode, 0) << early.err;
    EXPECT_NE (early.err.find ("warning: \"standard input\" ends early"), std::string::npos) << early.err;
    // Guards against the dash being treated as a file name and shown as a path ending in "/-".
    EXPECT_EQ (early.err.find ("/-"), std::string::npos) << early.err;
}

TEST_F (InputFormats, SamplesThatAreNotFiniteAreCountedAndHugeOnesMeasured)
{
    auto sine = makeSine (2, (int) rate, rate, 997.0, 0.3);
    const float notFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // Writes to 30 different frames, the last at 29000 of 48000, so no value overwrites another
    // and the count is exact. Channel and kind cycle by 2 and 3, so each of the six pairings
    // occurs five times.
    for (int k = 0; k < 30; ++k)
        sine.setSample (k % 2, 1000 * k, notFinite[k % 3]);
    const auto holey = scratch.file ("holey.wav");
    // The file has to carry floating-point samples, since integers cannot hold NaN or infinity.
    writeWav (holey, sine, rate, 32);

    for (const char* command : {"render", "measure"})
    {
        SCOPED_TRACE (command);
        std::vector<std::string> arguments{command, path (holey)};
        if (juce::String (command) == "render")
            arguments.push_back (path (scratch.file ("out.wav")));
        arguments.push_back ("--json");
        const auto result = runCli (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ ((int) result.json()["nonFiniteInputSamples"], 30);
        const juce::String err (result.err);
        // Compares the whole error output, so a second warning or one line per bad sample would
        // fail too.
        EXPECT_EQ (err.trim(),
                   "aurvel-cli: warning: \"" + holey.getFullPathName() +
                       "\" holds 30 samples that are not finite (NaN or infinite); they are read as silence");
    }

    // Near the largest float every figure stays a number: the meters never overflow on finite input.
    const auto huge = scratch.file ("huge.wav");
    // The largest float is about 3.4e38. The square of 3.0e38 is 9e76, far beyond a float but well
    // inside a double, so a meter that squares in single precision would overflow here.
    writeWav (huge, makeSine (2, (int) rate, rate, 11025.0, 3.0e38, 0.3), rate, 32);
    const auto measured = runCli ({"measure", path (huge), "--json"});
    ASSERT_EQ (measured.exitCode, 0) << measured.err;
    for (const char* figure : {"integratedLufs", "samplePeakDb", "truePeakDb"})
    {
        const auto value = measured.json()[figure];
        // Checked before the conversions below, so a figure that did not come out as a JSON number
        // is reported with the whole output.
        ASSERT_TRUE (value.isDouble()) << figure << ": " << measured.out;
        // An amplitude of 3.0e38 is about 20 * log10(3.0e38) = 769.5 dB, so 700 leaves room for
        // the loudness weighting and still proves that nothing was clamped to an ordinary level.
        EXPECT_GT ((double) value, 700.0) << figure;
    }
    // The true peak may exceed the largest sample between samples, but must not be reported below
    // it.
    EXPECT_GE ((double) measured.json()["truePeakDb"], (double) measured.json()["samplePeakDb"]);
    const auto report = runCli ({"measure", path (huge)});
    // The plain text report is searched as well, in any letter case, since it is formatted
    // separately from the JSON.
    EXPECT_EQ (juce::String (report.out).indexOfIgnoreCase ("inf"), -1) << report.out;
}

} // namespace
} // namespace aurvel::cli::test
