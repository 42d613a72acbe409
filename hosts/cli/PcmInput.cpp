/*
 * Reads interleaved PCM from a stream in bounded pieces and spreads it into one float buffer per
 * channel. The constructor turns the layout into a frame size, a sign flip and a bit mask;
 * readFrames then fetches whole frames and decode converts them channel by channel, stepping from
 * frame to frame. The stream is only read forward, so a short read is final and cuts the length
 * down to what arrived.
 */
#include "PcmInput.h"

#include <cstring>
#include <vector>

namespace aurvel::cli
{
namespace
{
constexpr int framesPerPiece = 4096;

// Integers as the framework reads them (left-justified in 32 bits, scaled by 1 / 0x7fffffff), so renders
// match those of files read through it; the bits below the sample size are padding, whatever a writer left there.
template <int bytes, bool bigEndian>
void decodeIntegers (const juce::uint8* p, int stride, juce::uint32 flip, juce::uint32 kept, float* out, int frames)
{
    // 0x7fffffff becomes 2^31 as a float, so the scale is exactly 2^-31 and the lowest integer
    // gives -1.0.
    constexpr float scale = 1.0f / (float) 0x7fffffff;
    for (int i = 0; i < frames; ++i, p += stride)
    {
        juce::uint32 v = 0;
        // The most significant byte lands in bits 24 to 31 whatever the order: little-endian
        // 16-bit bytes 34 12 (hex) give 0x12340000.
        for (int b = 0; b < bytes; ++b)
            v |= (juce::uint32) p[bigEndian ? b : bytes - 1 - b] << (24 - 8 * b);
        // The flip comes before the signed cast: an unsigned 8-bit 0x80 becomes 0 (silence) and
        // 0x00 becomes -1.0.
        out[i] = (float) (juce::int32) ((v ^ flip) & kept) * scale;
    }
}

template <bool bigEndian>
void decodeIntegers (int bytes, const juce::uint8* p, int stride, juce::uint32 flip, juce::uint32 kept, float* out,
                     int frames)
{
    switch (bytes)
    {
        case 1:
            return decodeIntegers<1, bigEndian> (p, stride, flip, kept, out, frames);
        case 2:
            return decodeIntegers<2, bigEndian> (p, stride, flip, kept, out, frames);
        case 3:
            return decodeIntegers<3, bigEndian> (p, stride, flip, kept, out, frames);
        // Any width but 1 to 3 is read as four bytes, so an integer coding must not claim more
        // than 4.
        default:
            return decodeIntegers<4, bigEndian> (p, stride, flip, kept, out, frames);
    }
}

void decodeFloats (const PcmCoding& coding, const juce::uint8* p, int stride, float* out, int frames)
{
    for (int i = 0; i < frames; ++i, p += stride)
    {
        juce::uint64 raw = 0;
        for (int b = 0; b < coding.bytesPerSample; ++b)
            raw |= (juce::uint64) p[coding.bigEndian ? b : coding.bytesPerSample - 1 - b]
                   << (8 * (coding.bytesPerSample - 1 - b));
        // The width alone chooses the type: anything but 4 is taken as a double, so it must then
        // be 8.
        if (coding.bytesPerSample == 4)
        {
            const auto bits = (juce::uint32) raw;
            std::memcpy (out + i, &bits, sizeof (float));
        }
        else
        {
            double value;
            std::memcpy (&value, &raw, sizeof (value));
            out[i] = (float) value;
        }
    }
}

class PcmInput final : public AudioInput
{
public:
    PcmInput (std::unique_ptr<juce::InputStream> source, const PcmLayout& pcm, const juce::String& name) :
        stream (std::move (source)), layout (pcm), bytesPerFrame (pcm.coding.bytesPerSample * pcm.channels),
        piece ((size_t) framesPerPiece * (size_t) bytesPerFrame)
    {
        numChannels = pcm.channels;
        sampleRate = pcm.rate;
        formatName = name;
        declaredLength = pcm.declaredFrames;
        lengthInSamples = std::min (pcm.declaredFrames, pcm.availableFrames);
        flip = pcm.coding.offsetBinary ? 0x80000000u : 0u;
        // For 12 bits the mask is 0xfff00000. A full 32 bits is a case of its own because shifting
        // a 32-bit value by 32 is undefined.
        kept = pcm.coding.bits >= 32 ? 0xffffffffu : ~(0xffffffffu >> pcm.coding.bits);
    }

protected:
    int readFrames (float* const* channels, int numFrames) override
    {
        int done = 0;
        while (done < numFrames && position + done < lengthInSamples)
        {
            const int count = (int) std::min<juce::int64> (
                {(juce::int64) framesPerPiece, (juce::int64) (numFrames - done), lengthInSamples - position - done});
            const int wanted = count * bytesPerFrame;
            const int got = stream->read (piece.data(), wanted);
            // A failed read counts as no bytes, and a partial frame at the end is dropped: 10
            // bytes of 4-byte frames give 2 frames.
            const int frames = std::max (0, got) / bytesPerFrame;
            for (int c = 0; c < numChannels; ++c)
                decode (piece.data() + c * layout.coding.bytesPerSample, channels[c] + done, frames);
            done += frames;
            if (got < wanted)
            {
                // The file shrank while it was read, or the pipe ended: what was there is the song.
                lengthInSamples = position + done;
                // Otherwise declaredLength keeps the header's figure, so the two lengths differ
                // after a cut-off.
                if (layout.runsToEnd)
                    declaredLength = lengthInSamples;
                break;
            }
        }
        return done;
    }

private:
    void decode (const char* bytes, float* out, int frames) const
    {
        const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
        const auto& coding = layout.coding;
        if (coding.floating)
            decodeFloats (coding, p, bytesPerFrame, out, frames);
        else if (coding.bigEndian)
            decodeIntegers<true> (coding.bytesPerSample, p, bytesPerFrame, flip, kept, out, frames);
        else
            decodeIntegers<false> (coding.bytesPerSample, p, bytesPerFrame, flip, kept, out, frames);
    }

    std::unique_ptr<juce::InputStream> stream;
    PcmLayout layout;
    // Declared before piece, whose size the constructor computes from it.
    int bytesPerFrame;
    juce::uint32 flip = 0, kept = 0;
    std::vector<char> piece;
};
} // namespace

std::unique_ptr<AudioInput> makePcmInput (std::unique_ptr<juce::InputStream> stream, const PcmLayout& layout,
                                          const juce::String& formatName)
{
    return std::make_unique<PcmInput> (std::move (stream), layout, formatName);
}

} // namespace aurvel::cli
