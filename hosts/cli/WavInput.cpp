/*
 * Recognises a WAV header, walks the chunks after it to find the format and the audio, and hands
 * the stream, set to the first audio byte, to makePcmInput. Both entry points consume the 12-byte
 * header first, because the chunk walk starts at offset 12. They differ in how they refuse: the
 * file one returns null for something that is not WAV, the stream one throws. Once the header is
 * accepted, both go through the same checks in openWav, where unsupported or contradictory formats
 * throw CliError.
 */
#include "WavInput.h"

#include "CliError.h"
#include "FileReading.h"
#include "PcmInput.h"

#include <cstring>
#include <limits>

namespace aurvel::cli
{
namespace
{
constexpr juce::uint32 streamedDataSize = 0xffffffffu;
// What a pipe may carry before its audio: far more than any real header, far less than a disk.
constexpr juce::int64 largestPipedHeader = 16 << 20;
// Stands in for a pipe's unknown length; half the maximum leaves headroom when offsets are added
// to it.
constexpr juce::int64 unbounded = std::numeric_limits<juce::int64>::max() / 2;

enum FormatTag : juce::uint16
{
    pcmTag = 1,
    floatTag = 3,
    extensibleTag = 0xfffe
};

juce::String describeFormatTag (juce::uint32 tag)
{
    switch (tag)
    {
        case 2:
            return "Microsoft ADPCM";
        case 6:
            return "A-law";
        case 7:
            return "mu-law";
        case 0x11:
            return "IMA ADPCM";
        case 0x31:
            return "GSM 6.10";
        case 0x50:
        case 0x55:
            return "MPEG";
        default:
            return "format " + juce::String (tag);
    }
}

bool sameId (const char* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

// declaredBytes is what the header claims and availableBytes what lies between dataStart and the
// end; either can be the larger.
struct WavLayout
{
    bool hasFormat = false;
    juce::uint32 tag = 0;
    int channels = 0;
    juce::uint32 rate = 0;
    int blockAlign = 0;
    int bits = 0;
    bool hasData = false;
    juce::int64 dataStart = 0;
    juce::int64 declaredBytes = 0;
    juce::int64 availableBytes = 0;
    bool runsToEnd = false; // a pipe's data whose size is told by its end
};

void readFormatChunk (juce::InputStream& in, juce::uint32 size, WavLayout& wav)
{
    // Zero-filled, so fields beyond a short chunk read as 0. At most 40 bytes are taken, enough to
    // reach the extensible sub-format at offset 24.
    char fmt[40] = {};
    in.read (fmt, (int) std::min<juce::uint32> (size, sizeof (fmt)));
    wav.hasFormat = size >= 16;
    wav.tag = juce::ByteOrder::littleEndianShort (fmt);
    wav.channels = juce::ByteOrder::littleEndianShort (fmt + 2);
    wav.rate = juce::ByteOrder::littleEndianInt (fmt + 4);
    wav.blockAlign = juce::ByteOrder::littleEndianShort (fmt + 12);
    wav.bits = juce::ByteOrder::littleEndianShort (fmt + 14);
    // The extensible header names the real format in the first two bytes of its sub-format.
    if (wav.tag == extensibleTag && size >= 40)
        wav.tag = juce::ByteOrder::littleEndianShort (fmt + 24);
}

// A stream of unknown length (a pipe) is walked forward only, and ends at its data chunk.
WavLayout walkChunks (juce::InputStream& in, bool rf64)
{
    const bool piped = in.getTotalLength() < 0;
    const juce::int64 fileSize = piped ? unbounded : in.getTotalLength();
    WavLayout wav;
    // Stays -1 until a ds64 chunk is met, so that chunk counts only if it comes before the data.
    juce::int64 rf64DataBytes = -1;

    // chunk is the offset of a chunk's 8-byte header, its id and its size; the first follows the
    // 12 bytes already read.
    for (juce::int64 chunk = 12; chunk + 8 <= fileSize;)
    {
        char header[8];
        // A failed seek or short read ends the walk quietly; openWav then judges by what was found
        // up to there.
        if ((piped && chunk > largestPipedHeader) || !in.setPosition (chunk) || in.read (header, 8) != 8)
            break;
        const juce::uint32 size = juce::ByteOrder::littleEndianInt (header + 4);
        const juce::int64 body = chunk + 8;

        if (sameId (header, "ds64") && size >= 16)
        {
            char ds64[16];
            in.read (ds64, 16);
            // The data length is the second 64-bit field. One too large for a signed value turns
            // negative, and the data is then treated as running to the end.
            rf64DataBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        }
        else if (sameId (header, "fmt "))
        {
            readFormatChunk (in, size, wav);
        }
        else if (sameId (header, "data"))
        {
            wav.hasData = true;
            wav.dataStart = body;
            wav.availableBytes = fileSize - body;
            // RF64 keeps the real length in ds64 and fills the 32-bit field with 0xffffffff. This
            // test must come first, since the next one matches the same size.
            if (rf64 && size == streamedDataSize && rf64DataBytes >= 0)
                wav.declaredBytes = rf64DataBytes;
            else if (size == streamedDataSize)
            {
                wav.declaredBytes = wav.availableBytes; // streamed: the data runs to the end of the file
                wav.runsToEnd = piped;
            }
            else
                wav.declaredBytes = size;
            // In a file the walk continues past the data, so a format chunk placed after it is
            // still found; in a pipe the format has to come first.
            if (piped || wav.declaredBytes >= wav.availableBytes)
                break; // nothing can follow data that reaches the end, and a pipe cannot come back to it
            // Chunks are padded to an even length: data of 101 bytes starting at 44 puts the next
            // chunk at 44 + 101 + 1 = 146.
            chunk = body + wav.declaredBytes + (wav.declaredBytes & 1);
            continue;
        }
        // Widened to 64 bits before adding, so a size near 4 GiB cannot wrap round and send the
        // walk backwards.
        chunk = body + (juce::int64) size + (size & 1);
    }
    return wav;
}

// The stream is past the 12 bytes of a RIFF, RF64 or BW64 WAVE header.
std::unique_ptr<AudioInput> openWav (std::unique_ptr<juce::InputStream> stream, bool rf64, const std::string& name)
{
    const WavLayout wav = walkChunks (*stream, rf64);
    if (!wav.hasFormat)
        throw CliError (name + " is a WAV file without a format chunk, so its audio cannot be read");
    if (wav.tag != pcmTag && wav.tag != floatTag)
        throw CliError (name + " is a WAV file of " + describeFormatTag (wav.tag).toStdString() +
                        " audio, which is not supported; PCM and float WAV are");
    const bool pcmBits = wav.bits == 8 || wav.bits == 16 || wav.bits == 24 || wav.bits == 32;
    const bool floatBits = wav.bits == 32 || wav.bits == 64;
    if ((wav.tag == pcmTag && !pcmBits) || (wav.tag == floatTag && !floatBits))
        throw CliError (name + " is a WAV file of " + std::to_string (wav.bits) + "-bit " +
                        (wav.tag == floatTag ? "float" : "PCM") + " samples, which is not supported");
    checkChannelsAndRate (name, wav.channels, wav.rate);
    // The frame counts below divide by blockAlign, so it must agree with the other fields: 2
    // channels of 24 bits need 2 * 24 / 8 = 6 bytes.
    if (wav.blockAlign != wav.channels * wav.bits / 8)
        throw CliError (name + " is a WAV file whose format chunk contradicts itself (" +
                        std::to_string (wav.blockAlign) + " bytes a frame for " + std::to_string (wav.channels) +
                        " channels of " + std::to_string (wav.bits) + " bits)");
    // Less than one whole frame counts as no audio, whether the header claims too little or the
    // file ends too soon.
    if (!wav.hasData || std::min (wav.declaredBytes, wav.availableBytes) < wav.blockAlign)
        throw CliError (name + " holds no audio");

    PcmLayout pcm;
    pcm.coding.bits = wav.bits;
    pcm.coding.bytesPerSample = wav.bits / 8;
    pcm.coding.floating = wav.tag == floatTag;
    // WAV stores 8-bit PCM unsigned, with silence at 128; the wider PCM sizes are signed.
    pcm.coding.offsetBinary = wav.tag == pcmTag && wav.bits == 8;
    pcm.channels = wav.channels;
    pcm.rate = wav.rate;
    // Division drops an incomplete last frame: 1003 bytes at 4 a frame give 250 frames.
    pcm.declaredFrames = wav.declaredBytes / wav.blockAlign;
    pcm.availableFrames = wav.availableBytes / wav.blockAlign;
    pcm.runsToEnd = wav.runsToEnd;
    if (wav.runsToEnd)
        pcm.declaredFrames = pcm.availableFrames = lengthUntilTheEnd;
    // In a file the walk may have gone on to chunks after the data, so the position has to be
    // brought back.
    stream->setPosition (wav.dataStart);
    return makePcmInput (std::move (stream), pcm,
                         "WAV, " + juce::String (wav.bits) + (pcm.coding.floating ? "-bit float" : "-bit"));
}
} // namespace

std::unique_ptr<AudioInput> openWavInput (const juce::File& file)
{
    auto stream = openInputStream (file);
    char head[12] = {};
    // Null covers a file that cannot be opened, one shorter than 12 bytes and one of another
    // format alike.
    if (stream == nullptr || stream->read (head, 12) != 12 || !sameId (head + 8, "WAVE"))
        return nullptr;
    const bool rf64 = sameId (head, "RF64") || sameId (head, "BW64");
    if (!rf64 && !sameId (head, "RIFF"))
        return nullptr;
    return openWav (std::move (stream), rf64, quotedPath (file));
}

std::unique_ptr<AudioInput> openWavStream (std::unique_ptr<juce::InputStream> stream, const std::string& shownName)
{
    char head[12] = {};
    // The stream must not be null. These bytes cannot be put back into a pipe, so a mismatch is
    // final and throws.
    if (stream->read (head, 12) != 12 || !sameId (head + 8, "WAVE"))
        throw CliError (shownName + " is not a WAV stream");
    const bool rf64 = sameId (head, "RF64") || sameId (head, "BW64");
    if (!rf64 && !sameId (head, "RIFF"))
        throw CliError (shownName + " is not a WAV stream");
    return openWav (std::move (stream), rf64, shownName);
}

} // namespace aurvel::cli
