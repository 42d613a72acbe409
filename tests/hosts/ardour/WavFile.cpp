/*
 * Converts between WAV files and one float vector per channel. Reading loads the whole file, walks
 * its chunks and decodes the first data chunk, so the format chunk must come before it. Writing
 * builds the complete file in memory, as 32-bit float in a single layout. Numbers are assembled
 * byte by byte in little-endian order, which makes the result independent of the machine's own
 * byte order.
 */
#include "WavFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace aurvel::wav
{
namespace
{

std::uint32_t le32 (const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would not fit once shifted by 24.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) |
           ((std::uint32_t) p[3] << 24);
}

std::uint16_t le16 (const unsigned char* p)
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}

void put32 (std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((char) ((v >> (8 * i)) & 0xff));
}

void put16 (std::string& out, std::uint16_t v)
{
    out.push_back ((char) (v & 0xff));
    out.push_back ((char) (v >> 8));
}

// Decodes one sample; integers are scaled to the range from -1 up to but not including 1. It
// relies on read having checked the encoding: format 3 that is not 32 bits is taken as 64, and
// integers that are neither 16 nor 24 bits as 32.
double sampleAt (const unsigned char* p, int format, int bits)
{
    if (format == 3 && bits == 32)
    {
        float f;
        const std::uint32_t u = le32 (p);
        std::memcpy (&f, &u, 4);
        return f;
    }
    if (format == 3)
    {
        const std::uint64_t u = (std::uint64_t) le32 (p) | ((std::uint64_t) le32 (p + 4) << 32);
        double d;
        std::memcpy (&d, &u, 8);
        return d;
    }
    if (bits == 16)
        return (std::int16_t) le16 (p) / 32768.0;
    if (bits == 24)
    {
        // The three bytes go into the upper part of the word so that their sign bit becomes the
        // word's, and the shift back by 8 then extends it. Bytes ff ff ff become -256, then -1.
        std::int32_t v =
            (std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24);
        return (v >> 8) / 8388608.0;
    }
    return (std::int32_t) le32 (p) / 2147483648.0;
}

} // namespace

bool read (const std::string& path, Audio& audio, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*> (bytes.data());
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
    {
        error = "not a RIFF/WAVE file: " + path;
        return false;
    }

    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    size_t pos = 12;
    // Continues only while a full chunk header, four bytes of name and four of length, is left.
    while (pos + 8 <= bytes.size())
    {
        const std::string id = bytes.substr (pos, 4);
        size_t length = le32 (data + pos + 4);
        const size_t body = pos + 8;
        if (id == "fmt " && length >= 16 && body + 16 <= bytes.size())
        {
            format = le16 (data + body);
            channels = le16 (data + body + 2);
            rate = le32 (data + body + 4);
            blockAlign = le16 (data + body + 12);
            bits = le16 (data + body + 14);
            // 0xfffe marks the extensible format, where the actual format code is in the first two
            // bytes of the sub-format field, 24 bytes into the chunk.
            if (format == 0xfffe && length >= 26 && body + 26 <= bytes.size())
                format = le16 (data + body + 24);
        }
        else if (id == "data")
        {
            const bool supported = (format == 1 && (bits == 16 || bits == 24 || bits == 32)) ||
                                   (format == 3 && (bits == 32 || bits == 64));
            // A data chunk that comes before any format chunk fails here too, since all the fields
            // are still 0. Passing also means blockAlign is not 0, which the division below needs.
            if (!supported || channels < 1 || blockAlign != channels * bits / 8)
            {
                error = "unsupported WAV encoding in " + path;
                return false;
            }
            // A file cut short, or one whose header claims too much, yields the frames that are
            // really there.
            length = std::min (length, bytes.size() - body);
            // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
            // frame, give 2 frames.
            const long frames = (long) (length / (size_t) blockAlign);
            audio.sampleRate = (int) rate;
            audio.channels.assign ((size_t) channels, std::vector<float> ((size_t) frames));
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    audio.channels[(size_t) c][(size_t) f] = (float) sampleAt (
                        data + body + (size_t) f * (size_t) blockAlign + (size_t) (c * bits / 8), format, bits);
            return true;
        }
        // Chunks start at even offsets, so an odd length is followed by a padding byte: a body of
        // 5 bytes advances by 6.
        pos = body + length + (length & 1);
    }
    error = "no fmt/data chunk in " + path;
    return false;
}

bool write (const std::string& path, const Audio& audio, std::string& error)
{
    const auto channels = (std::uint16_t) audio.numChannels();
    const auto frames = (std::uint32_t) audio.numFrames();
    const std::uint32_t dataBytes = frames * channels * 4;

    std::string out;
    out.reserve (44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. For 100
    // stereo frames there are 800 data bytes and the size is 836.
    put32 (out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32 (out, 16);
    put16 (out, 3);
    put16 (out, channels);
    put32 (out, (std::uint32_t) audio.sampleRate);
    put32 (out, (std::uint32_t) audio.sampleRate * channels * 4);
    put16 (out, (std::uint16_t) (channels * 4));
    put16 (out, 32);
    out += "data";
    put32 (out, dataBytes);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c)
        {
            std::uint32_t u;
            // Copies the bit pattern without scaling or clipping, so values beyond full scale
            // survive as well.
            std::memcpy (&u, &audio.channels[c][f], 4);
            put32 (out, u);
        }

    std::ofstream file (path, std::ios::binary);
    file.write (out.data(), (std::streamsize) out.size());
    // A failed open leaves the stream in an error state, so this one check after the write covers
    // it too.
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace aurvel::wav
