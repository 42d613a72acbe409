/*
 * Decodes Ogg Vorbis by letting libvorbisfile pull bytes from a JUCE stream through C-style
 * callbacks. openOggInput checks the first bytes, rewinds and builds the reader, whose constructor
 * settles format and length or throws. After that readFrames collects decoded pieces until the
 * request is filled or the end is reached; once ended is set, it decodes nothing more.
 */
#include "OggInput.h"

#include "CliError.h"
#include "FileReading.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace aurvel::cli
{
namespace
{
class OggInput final : public AudioInput
{
public:
    // Read with seeking, so the chain is looked over before it is played and each stream is trimmed where
    // its page positions say.
    OggInput (std::unique_ptr<juce::InputStream> source, const std::string& shownName) :
        stream (std::move (source)), name (shownName)
    {
        // The empty close callback leaves the stream to its unique_ptr, so ov_clear does not close
        // it as well.
        const ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
        // No bytes read beforehand are handed over (the nullptr and 0), so the stream must stand
        // at its start.
        if (ov_open_callbacks (stream.get(), &vorbis.file, nullptr, 0, callbacks) != 0)
            throw CliError (name + " is an Ogg file without a readable Vorbis stream");
        vorbis.opened = true;

        const vorbis_info* first = ov_info (&vorbis.file, 0);
        if (first == nullptr)
            throw CliError (name + " is an Ogg file without a readable Vorbis stream");
        numChannels = first->channels;
        sampleRate = (double) first->rate;
        checkChannelsAndRate (name, numChannels, sampleRate);

        // Every chained stream is played in turn, so all must be of the first one's format.
        const long streams = ov_streams (&vorbis.file);
        // Link 0 is the reference, so the check starts at 1. The message counts from one: link 1
        // is reported as stream 2.
        for (long link = 1; link < streams; ++link)
            if (const vorbis_info* info = ov_info (&vorbis.file, (int) link);
                info == nullptr || info->channels != first->channels || info->rate != first->rate)
                throw CliError (name + " is a chained Ogg Vorbis file whose stream " + std::to_string (link + 1) +
                                " of " + std::to_string (streams) + " changes from " + describeFormat (first) + " to " +
                                describeFormat (info) + "; only chains of one format are read");

        formatName = streams > 1 ? "Ogg Vorbis, " + juce::String (streams) + " chained streams" : "Ogg Vorbis";
        // The -1 asks for the total over all chained streams. An error comes back negative,
        // becomes 0 here and is refused below.
        declaredLength = std::max<juce::int64> (0, (juce::int64) ov_pcm_total (&vorbis.file, -1));
        lengthInSamples = declaredLength; // until the decoder finds less
        if (declaredLength <= 0)
            throw CliError (name + " holds no audio");
    }

protected:
    // Returns fewer than numFrames only when the input has ended; shorter pieces from the decoder
    // are joined by the loop.
    int readFrames (float* const* channels, int numFrames) override
    {
        int done = 0;
        while (done < numFrames && !ended)
        {
            // Will point to buffers the library owns and reuses, so the samples are copied out
            // before the next read.
            float** decoded = nullptr;
            int link = 0;
            const long got = ov_read_float (&vorbis.file, &decoded, numFrames - done, &link);
            // OV_HOLE is negative too, so it must be tested before the check below, which would
            // end the song.
            if (got == OV_HOLE)
                continue; // a damaged page is skipped, as players do
            // 0 is the regular end. Any other error also ends the input here, and the frames
            // decoded so far are kept.
            if (got <= 0)
            {
                ended = true;
                break;
            }
            // A stream that differs (possible only where the file changed after it was looked over) ends the song.
            const vorbis_info* info = ov_info (&vorbis.file, link);
            // Checked before copying, because with fewer channels the loop below would read past
            // the decoder's channel pointers.
            if (info == nullptr || info->channels != numChannels || (double) info->rate != sampleRate)
            {
                ended = true;
                break;
            }
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (decoded[c], got, channels[c] + done);
            done += (int) got;
        }
        // Replaces the declared length by what was really decoded: at position 4096 with 100 more
        // frames it becomes 4196.
        if (ended)
            lengthInSamples = position + done;
        return done;
    }

private:
    static std::string describeFormat (const vorbis_info* info)
    {
        if (info == nullptr)
            return "an unreadable stream";
        return std::to_string (info->channels) + (info->channels == 1 ? " channel" : " channels") + " at " +
               std::to_string (info->rate) + " Hz";
    }

    static size_t readCallback (void* bytes, size_t size, size_t count, void* source)
    {
        const auto got = static_cast<juce::InputStream*> (source)->read (bytes, (int) (size * count));
        // Like fread, this returns whole items rather than bytes: 10 bytes read in items of 4
        // count as 2. A failed read counts as 0, and a size of 0 must not reach the division.
        return size > 0 ? (size_t) std::max (0, got) / size : 0;
    }

    static int seekCallback (void* source, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (source);
        // An offset counts from the current position, the end or, for SEEK_SET, the start. Like
        // fseek, the callback returns 0 on success and -1 on failure.
        const juce::int64 base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength() : 0;
        return in.setPosition (base + offset) ? 0 : -1;
    }

    static long tellCallback (void* source) { return (long) static_cast<juce::InputStream*> (source)->getPosition(); }

    // Cleared whenever it was opened, also when the constructor throws after that.
    struct Decoder
    {
        OggVorbis_File file{};
        bool opened = false;
        ~Decoder()
        {
            if (opened)
                ov_clear (&file);
        }
    };

    std::unique_ptr<juce::InputStream> stream;
    std::string name;
    Decoder vorbis;
    bool ended = false;
};
} // namespace

std::unique_ptr<AudioInput> openOggInput (const juce::File& file)
{
    auto stream = openInputStream (file);
    char head[4] = {};
    // A missing stream, a file under four bytes and a different signature all give null rather
    // than an error.
    if (stream == nullptr || stream->read (head, 4) != 4 || std::memcmp (head, "OggS", 4) != 0)
        return nullptr;
    // The signature was consumed by the check, and the decoder needs it again.
    stream->setPosition (0);
    return std::make_unique<OggInput> (std::move (stream), quotedPath (file));
}

} // namespace aurvel::cli
