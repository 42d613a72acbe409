#include "WavInput.h"

#include "CliError.h"

#include <cstring>
#include <limits>
#include <vector>

namespace aurvel::cli
{
namespace
{
constexpr juce::uint32 streamedDataSize = 0xffffffffu;
constexpr int framesPerPiece = 4096;
// What a pipe may carry before its audio: far more than any real header, far less than a disk.
constexpr juce::int64 largestPipedHeader = 16 << 20;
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

class WavInput final : public AudioInput
{
public:
    WavInput (std::unique_ptr<juce::InputStream> source, const WavLayout& wav) :
        stream (std::move (source)), layout (wav), bytesPerSample (wav.bits / 8),
        piece ((size_t) framesPerPiece * (size_t) wav.blockAlign)
    {
        numChannels = wav.channels;
        sampleRate = wav.rate;
        formatName = wav.tag == floatTag ? "WAV, " + juce::String (wav.bits) + "-bit float"
                                         : "WAV, " + juce::String (wav.bits) + "-bit";
        declaredLength = wav.declaredBytes / wav.blockAlign;
        lengthInSamples = std::min (wav.declaredBytes, wav.availableBytes) / wav.blockAlign;
        stream->setPosition (wav.dataStart);
    }

protected:
    int readFrames (float* const* channels, int numFrames) override
    {
        int done = 0;
        while (done < numFrames && position + done < lengthInSamples)
        {
            const int count = (int) std::min<juce::int64> (
                {(juce::int64) framesPerPiece, (juce::int64) (numFrames - done), lengthInSamples - position - done});
            const int wanted = count * layout.blockAlign;
            const int got = stream->read (piece.data(), wanted);
            const int frames = std::max (0, got) / layout.blockAlign;
            for (int c = 0; c < numChannels; ++c)
                convert (piece.data() + c * bytesPerSample, channels[c] + done, frames);
            done += frames;
            if (got < wanted)
            {
                // The file shrank while it was read, or the pipe ended: what was there is the song.
                lengthInSamples = position + done;
                if (layout.runsToEnd)
                    declaredLength = lengthInSamples;
                break;
            }
        }
        return done;
    }

private:
    // As the framework reads integers (left-justified in 32 bits, scaled by 1 / 0x7fffffff), so renders
    // match those of files read through it.
    void convert (const char* bytes, float* out, int frames) const
    {
        const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
        const int stride = layout.blockAlign;
        constexpr float scale = 1.0f / (float) 0x7fffffff;
        for (int i = 0; i < frames; ++i, p += stride)
        {
            if (layout.tag == floatTag)
            {
                if (layout.bits == 32)
                {
                    const auto raw = juce::ByteOrder::littleEndianInt (p);
                    std::memcpy (out + i, &raw, sizeof (float));
                }
                else
                {
                    const auto raw = juce::ByteOrder::littleEndianInt64 (p);
                    double value;
                    std::memcpy (&value, &raw, sizeof (value));
                    out[i] = (float) value;
                }
                continue;
            }
            juce::int32 v = 0;
            switch (layout.bits)
            {
                case 8:
                    v = (juce::int32) ((juce::uint32) (p[0] - 128) << 24);
                    break;
                case 16:
                    v = (juce::int32) ((juce::uint32) juce::ByteOrder::littleEndianShort (p) << 16);
                    break;
                case 24:
                    v = (juce::int32) (((juce::uint32) p[0] << 8) | ((juce::uint32) p[1] << 16) |
                                       ((juce::uint32) p[2] << 24));
                    break;
                default:
                    v = (juce::int32) juce::ByteOrder::littleEndianInt (p);
                    break;
            }
            out[i] = (float) v * scale;
        }
    }

    std::unique_ptr<juce::InputStream> stream;
    WavLayout layout;
    int bytesPerSample;
    std::vector<char> piece;
};

void readFormatChunk (juce::InputStream& in, juce::uint32 size, WavLayout& wav)
{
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
    juce::int64 rf64DataBytes = -1;

    for (juce::int64 chunk = 12; chunk + 8 <= fileSize;)
    {
        char header[8];
        if ((piped && chunk > largestPipedHeader) || !in.setPosition (chunk) || in.read (header, 8) != 8)
            break;
        const juce::uint32 size = juce::ByteOrder::littleEndianInt (header + 4);
        const juce::int64 body = chunk + 8;

        if (sameId (header, "ds64") && size >= 16)
        {
            char ds64[16];
            in.read (ds64, 16);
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
            if (rf64 && size == streamedDataSize && rf64DataBytes >= 0)
                wav.declaredBytes = rf64DataBytes;
            else if (size == streamedDataSize)
            {
                wav.declaredBytes = wav.availableBytes; // streamed: the data runs to the end of the file
                wav.runsToEnd = piped;
            }
            else
                wav.declaredBytes = size;
            if (piped || wav.declaredBytes >= wav.availableBytes)
                break; // nothing can follow data that reaches the end, and a pipe cannot come back to it
            chunk = body + wav.declaredBytes + (wav.declaredBytes & 1);
            continue;
        }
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
    if (wav.blockAlign != wav.channels * wav.bits / 8)
        throw CliError (name + " is a WAV file whose format chunk contradicts itself (" +
                        std::to_string (wav.blockAlign) + " bytes a frame for " + std::to_string (wav.channels) +
                        " channels of " + std::to_string (wav.bits) + " bits)");
    if (!wav.hasData || std::min (wav.declaredBytes, wav.availableBytes) < wav.blockAlign)
        throw CliError (name + " holds no audio");

    return std::make_unique<WavInput> (std::move (stream), wav);
}
} // namespace

std::unique_ptr<AudioInput> openWavInput (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    char head[12] = {};
    if (!stream->openedOk() || stream->read (head, 12) != 12 || !sameId (head + 8, "WAVE"))
        return nullptr;
    const bool rf64 = sameId (head, "RF64") || sameId (head, "BW64");
    if (!rf64 && !sameId (head, "RIFF"))
        return nullptr;
    return openWav (std::move (stream), rf64, quotedPath (file));
}

std::unique_ptr<AudioInput> openWavStream (std::unique_ptr<juce::InputStream> stream, const std::string& shownName)
{
    char head[12] = {};
    if (stream->read (head, 12) != 12 || !sameId (head + 8, "WAVE"))
        throw CliError (shownName + " is not a WAV stream");
    const bool rf64 = sameId (head, "RF64") || sameId (head, "BW64");
    if (!rf64 && !sameId (head, "RIFF"))
        throw CliError (shownName + " is not a WAV stream");
    return openWav (std::move (stream), rf64, shownName);
}

} // namespace aurvel::cli
