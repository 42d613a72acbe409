#include "FlacInput.h"

#include "CliError.h"
#include "FileReading.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace aurvel::cli
{
namespace
{
class FlacInput final : public AudioInput
{
public:
    // Read front to back, never seeking, so a pipe is read as a file is.
    FlacInput (std::unique_ptr<juce::InputStream> source, const std::string& shownName) :
        stream (std::move (source)), name (shownName)
    {
        if (decoder.handle == nullptr ||
            FLAC__stream_decoder_init_stream (decoder.handle, readCallback, nullptr, nullptr, nullptr, nullptr,
                                              writeCallback, metadataCallback, errorCallback,
                                              this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            throw CliError (name + " cannot be read as FLAC");
        if (!FLAC__stream_decoder_process_until_end_of_metadata (decoder.handle) || !sawStreamInfo)
            throw CliError (name + " is a FLAC file without a readable stream header");
        checkChannelsAndRate (name, numChannels, sampleRate);
        formatName = "FLAC, " + juce::String (bitsPerSample) + "-bit";
        // An encoder writing into a pipe cannot come back to fill in the length, and leaves it 0.
        lengthKnown = declaredLength > 0;
        if (!lengthKnown)
            declaredLength = lengthUntilTheEnd;
        if (declaredLength <= 0)
            throw CliError (name + " holds no audio");
        lengthInSamples = declaredLength; // until the decoder finds less
    }

protected:
    int readFrames (float* const* channels, int numFrames) override
    {
        int done = 0;
        while (done < numFrames)
        {
            if (reservoirRead == reservoirFrames && !decodeNextFrame())
            {
                // Whatever was decoded is the song; a stream that stops early is shorter than announced.
                lengthInSamples = position + done;
                if (!lengthKnown)
                    declaredLength = lengthInSamples;
                break;
            }
            const int count = std::min (numFrames - done, reservoirFrames - reservoirRead);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (reservoir[(size_t) c].data() + reservoirRead, count, channels[c] + done);
            reservoirRead += count;
            done += count;
        }
        return done;
    }

private:
    // False at the end of the stream or of the announced length, or where the stream can no longer be decoded.
    bool decodeNextFrame()
    {
        reservoirFrames = reservoirRead = 0;
        while (reservoirFrames == 0 && !ended)
        {
            const bool decoded = FLAC__stream_decoder_process_single (decoder.handle);
            const auto state = FLAC__stream_decoder_get_state (decoder.handle);
            if (!decoded || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
                ended = reservoirFrames == 0;
        }
        // Audio past the announced length is not part of the song.
        const juce::int64 left = declaredLength - decodedFrames;
        reservoirFrames = (int) std::clamp<juce::int64> (left, 0, reservoirFrames);
        decodedFrames += reservoirFrames;
        return reservoirFrames > 0;
    }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                       void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        const int got = *bytes == 0 ? 0 : input.stream->read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        const int frames = (int) frame->header.blocksize;
        // A block whose channel count differs from the header's would not fit the reservoir, so it
        // aborts decoding, and decodeNextFrame then treats the stream as ended.
        const int shift = 32 - (int) frame->header.bits_per_sample;
        if ((int) frame->header.channels != input.numChannels || shift < 0)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        // As the framework reads FLAC: left-justified in 32 bits and scaled by 1 / 0x7fffffff.
        constexpr float scale = 1.0f / (float) 0x7fffffff;
        for (int c = 0; c < input.numChannels; ++c)
        {
            auto& samples = input.reservoir[(size_t) c];
            samples.resize ((size_t) frames);
            // A 16-bit sample of 16384 shifted by 16 is 1073741824, which scales to 0.5. The shift
            // is done unsigned because shifting a negative signed value left was undefined before
            // C++20.
            for (int i = 0; i < frames; ++i)
                samples[(size_t) i] = (float) (juce::int32) ((juce::uint32) buffer[c][i] << shift) * scale;
        }
        input.reservoirFrames = frames;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = metadata->data.stream_info;
        input.sawStreamInfo = true;
        input.numChannels = (int) info.channels;
        input.sampleRate = info.sample_rate;
        input.bitsPerSample = (int) info.bits_per_sample;
        input.declaredLength = (juce::int64) info.total_samples;
        // Reserving the largest announced block up front spares writeCallback from reallocating
        // during playback of ordinary blocks.
        for (auto& samples : input.reservoir)
            samples.reserve (info.max_blocksize);
    }

    // A damaged frame is skipped as the decoder finds the next one; a cut-off end shows as the stream ending.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    // Finished and deleted however the reader ends, also when its constructor throws.
    struct Decoder
    {
        FLAC__StreamDecoder* handle = FLAC__stream_decoder_new();
        ~Decoder()
        {
            if (handle != nullptr)
            {
                FLAC__stream_decoder_finish (handle);
                FLAC__stream_decoder_delete (handle);
            }
        }
    };

    std::unique_ptr<juce::InputStream> stream;
    std::string name;
    Decoder decoder;
    bool sawStreamInfo = false, ended = false, lengthKnown = true;
    juce::int64 decodedFrames = 0;
    int bitsPerSample = 0;
    // One vector per channel; FLAC allows at most eight channels.
    std::vector<float> reservoir[8];
    // Frames from reservoirRead up to reservoirFrames are still to be handed out; equal values
    // mean the reservoir is empty.
    int reservoirFrames = 0, reservoirRead = 0;
};
} // namespace

std::unique_ptr<AudioInput> openFlacInput (const juce::File& file)
{
    auto stream = openInputStream (file);
    char head[4] = {};
    if (stream == nullptr || stream->read (head, 4) != 4 || std::memcmp (head, "fLaC", 4) != 0)
        return nullptr;
    stream->setPosition (0);
    return std::make_unique<FlacInput> (std::move (stream), quotedPath (file));
}

std::unique_ptr<AudioInput> openFlacStream (std::unique_ptr<juce::InputStream> stream, const std::string& shownName)
{
    return std::make_unique<FlacInput> (std::move (stream), shownName);
}

} // namespace aurvel::cli
