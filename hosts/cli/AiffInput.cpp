/*
 * Recognises an AIFF or AIFF-C file and turns its header into the layout that the PCM reader
 * needs. openAiffInput() checks the first 12 bytes, lets walkChunks() gather the format and the
 * place of the samples, then picks the coding and checks the result. A file that does not open or
 * is not AIFF gives nullptr; one that is AIFF but unsupported throws a CliError. The chunks may
 * come in either order, so nothing is judged until the walk is over.
 */
#include "AiffInput.h"

#include "CliError.h"
#include "FileReading.h"
#include "PcmInput.h"

#include <cmath>
#include <cstring>

namespace aurvel::cli
{
namespace
{
enum class SampleCoding
{
    bigEndianInteger,
    littleEndianInteger,
    bigEndianFloat
};

struct AiffLayout
{
    bool hasCommon = false;
    int channels = 0;
    juce::int64 declaredFrames = 0;
    int bits = 0;
    double rate = 0.0;
    char compression[5] = "NONE";
    SampleCoding coding = SampleCoding::bigEndianInteger;
    bool hasSound = false;
    juce::int64 soundStart = 0;
    juce::int64 soundBytes = 0; // what the file really holds of the sound chunk's samples
};

bool sameId (const char* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

// The 80-bit IEEE extended number that AIFF stores its sample rate in; 0 for what is not a rate.
double extendedToDouble (const unsigned char* bytes)
{
    const int exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    juce::uint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | bytes[2 + i];
    if (exponent == 0x7fff || mantissa == 0)
        return 0.0;
    // The mantissa has its whole-number bit at the top, hence the extra 63. For 44100 the exponent
    // is 16398 and the mantissa 44100 * 2^48; 16398 - 16383 - 63 is -48, which gives 44100 back.
    const double value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -value : value;
}

void readCommonChunk (juce::InputStream& in, juce::uint32 size, bool compressed, AiffLayout& aiff)
{
    unsigned char common[22] = {};
    // The minimum is taken before the cast, so a huge size cannot turn negative. What a short
    // chunk lacks stays 0.
    in.read (common, (int) std::min<juce::uint32> (size, sizeof (common)));
    aiff.hasCommon = size >= (compressed ? 22u : 18u);
    aiff.channels = (juce::int16) juce::ByteOrder::bigEndianShort (common);
    aiff.declaredFrames = juce::ByteOrder::bigEndianInt (common + 2);
    aiff.bits = (juce::int16) juce::ByteOrder::bigEndianShort (common + 6);
    aiff.rate = extendedToDouble (common + 8);
    if (compressed)
        std::memcpy (aiff.compression, common + 18, 4);
}

AiffLayout walkChunks (juce::InputStream& in, bool compressed)
{
    const juce::int64 fileSize = in.getTotalLength();
    AiffLayout aiff;
    // Begins after the 12-byte FORM header and goes by the real file length, not the one FORM
    // declares. Each round moves on by at least 8 bytes, so the loop ends even when sizes are 0. A
    // repeated COMM or SSND chunk replaces the earlier one.
    for (juce::int64 chunk = 12; chunk + 8 <= fileSize;)
    {
        char header[8];
        in.setPosition (chunk);
        if (in.read (header, 8) != 8)
            break;
        const juce::uint32 size = juce::ByteOrder::bigEndianInt (header + 4);
        const juce::int64 body = chunk + 8;
        if (sameId (header, "COMM"))
        {
            readCommonChunk (in, size, compressed, aiff);
        }
        else if (sameId (header, "SSND") && size >= 8)
        {
            char offset[8];
            in.read (offset, 8);
            aiff.hasSound = true;
            // With the body at 62, a size of 1008 and an offset of 0, the samples start at 70 and
            // end at 1070, which is 1000 bytes; a file that stops at 570 leaves 500. An offset
            // past the end leaves 0.
            aiff.soundStart = body + 8 + juce::ByteOrder::bigEndianInt (offset);
            aiff.soundBytes = std::max<juce::int64> (0, std::min (body + size, fileSize) - aiff.soundStart);
        }
        // Chunks are padded to an even length and size does not count the pad byte: a body of 5
        // takes up 6.
        chunk = body + (juce::int64) size + (size & 1);
    }
    return aiff;
}

// How an AIFF-C compression type codes its samples; false for a compression that is not read.
bool chooseCoding (AiffLayout& aiff)
{
    const auto& type = aiff.compression;
    if (sameId (type, "NONE") || sameId (type, "twos") || sameId (type, "in24") || sameId (type, "in32"))
        aiff.coding = SampleCoding::bigEndianInteger;
    else if (sameId (type, "sowt"))
        aiff.coding = SampleCoding::littleEndianInteger;
    else if (sameId (type, "fl32") || sameId (type, "FL32"))
        aiff.coding = SampleCoding::bigEndianFloat, aiff.bits = 32;
    else if (sameId (type, "fl64") || sameId (type, "FL64"))
        aiff.coding = SampleCoding::bigEndianFloat, aiff.bits = 64;
    else
        return false;
    return true;
}

std::string printableType (const char* type)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += (type[i] >= 0x20 && type[i] < 0x7f) ? type[i] : '?';
    return text;
}
} // namespace

std::unique_ptr<AudioInput> openAiffInput (const juce::File& file)
{
    auto stream = openInputStream (file);
    char head[12] = {};
    if (stream == nullptr || stream->read (head, 12) != 12 || !sameId (head, "FORM"))
        return nullptr;
    const bool compressed = sameId (head + 8, "AIFC");
    if (!compressed && !sameId (head + 8, "AIFF"))
        return nullptr;

    AiffLayout aiff = walkChunks (*stream, compressed);
    const auto name = quotedPath (file);
    const std::string kind = compressed ? "an AIFF-C file" : "an AIFF file";
    if (!aiff.hasCommon)
        throw CliError (name + " is " + kind + " without a common chunk, so its audio cannot be read");
    if (!chooseCoding (aiff))
        throw CliError (name + " is " + kind + " compressed as \"" + printableType (aiff.compression) +
                        "\", which is not supported; uncompressed, sowt and float AIFF-C are");
    if (aiff.bits < 1 || aiff.bits > 64 || (aiff.coding != SampleCoding::bigEndianFloat && aiff.bits > 32))
        throw CliError (name + " is " + kind + " of " + std::to_string (aiff.bits) +
                        "-bit samples, which is not supported; 1 to 32 bits are");
    checkChannelsAndRate (quotedPath (file), aiff.channels, aiff.rate);
    // Samples take whole bytes: 12-bit stereo is 2 * 2 = 4 bytes a frame.
    const int bytesPerFrame = aiff.channels * ((aiff.bits + 7) / 8);
    if (!aiff.hasSound || aiff.declaredFrames <= 0 || aiff.soundBytes < bytesPerFrame)
        throw CliError (name + " holds no audio");

    PcmLayout pcm;
    pcm.coding.bits = aiff.bits;
    pcm.coding.bytesPerSample = (aiff.bits + 7) / 8;
    pcm.coding.bigEndian = aiff.coding != SampleCoding::littleEndianInteger;
    pcm.coding.floating = aiff.coding == SampleCoding::bigEndianFloat;
    pcm.channels = aiff.channels;
    pcm.rate = aiff.rate;
    pcm.declaredFrames = aiff.declaredFrames;
    // Rounds down, so a frame cut off at the end is dropped: 1003 bytes of 4-byte frames make 250.
    pcm.availableFrames = aiff.soundBytes / bytesPerFrame;
    // No start offset goes into the layout, so the stream must stand at the first sample before it
    // is handed over.
    stream->setPosition (aiff.soundStart);
    const juce::String kindName = compressed ? "AIFF-C, " : "AIFF, ";
    return makePcmInput (std::move (stream), pcm,
                         kindName + juce::String (aiff.bits) + (pcm.coding.floating ? "-bit float" : "-bit"));
}

} // namespace aurvel::cli
