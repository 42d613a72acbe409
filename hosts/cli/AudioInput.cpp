#include "AudioInput.h"

#include "CliError.h"
#include "FileReading.h"
#include "FlacInput.h"
#include "Platform.h"
#include "SystemErrors.h"
#include "WavInput.h"

#include <NumberFormat.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace aurvel::cli
{
namespace
{
// AIFF and Ogg Vorbis through the framework's readers.
class FrameworkInput final : public AudioInput
{
public:
    FrameworkInput (std::unique_ptr<juce::AudioFormatReader> source, juce::int64 framesInFile) :
        reader (std::move (source))
    {
        numChannels = (int) reader->numChannels;
        sampleRate = reader->sampleRate;
        formatName = reader->getFormatName();
        declaredLength = reader->lengthInSamples;
        lengthInSamples = std::min (declaredLength, framesInFile);
    }

protected:
    int readFrames (float* const* channels, int numFrames) override
    {
        const int count = (int) std::clamp<juce::int64> (lengthInSamples - position, 0, numFrames);
        if (count > 0 && !reader->read (channels, numChannels, position, count))
            return 0;
        return count;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
};

// The frames an AIFF's sound chunk really holds, from the file's size; the framework reads past them as silence.
juce::int64 framesInAiff (const juce::File& file, int numChannels, int bitsPerSample)
{
    const auto in = openInputStream (file);
    const juce::int64 fileSize = in != nullptr ? in->getTotalLength() : 0;
    const int bytesPerFrame = numChannels * ((bitsPerSample + 7) / 8);
    for (juce::int64 chunk = 12; in != nullptr && bytesPerFrame > 0 && chunk + 16 <= fileSize;)
    {
        char header[16];
        in->setPosition (chunk);
        if (in->read (header, 16) != 16)
            break;
        const auto size = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
        if (std::memcmp (header, "SSND", 4) == 0)
        {
            const juce::int64 dataStart = chunk + 16 + juce::ByteOrder::bigEndianInt (header + 8);
            return std::max<juce::int64> (0, std::min (size - 8, fileSize - dataStart)) / bytesPerFrame;
        }
        chunk += 8 + size + (size & 1);
    }
    return std::numeric_limits<juce::int64>::max();
}

// What a file the readers refuse holds, as far as its first bytes tell; empty when they tell nothing.
juce::String recogniseFormat (const juce::File& file)
{
    char head[64] = {};
    if (auto stream = openInputStream (file))
        stream->read (head, sizeof (head));
    auto startsWith = [&head] (const char* id, int at = 0)
    { return std::memcmp (head + at, id, std::strlen (id)) == 0; };
    auto contains = [&head] (const char* id)
    {
        const size_t length = std::strlen (id);
        for (size_t i = 0; i + length <= sizeof (head); ++i)
            if (std::memcmp (head + i, id, length) == 0)
                return true;
        return false;
    };

    if (startsWith ("OggS"))
    {
        if (contains ("OpusHead"))
            return "Opus audio in an Ogg file";
        if (contains ("Speex"))
            return "Speex audio in an Ogg file";
        if (contains ("FLAC"))
            return "FLAC audio in an Ogg file";
        return "an Ogg file that holds no Vorbis audio";
    }
    if (startsWith ("FORM") && (startsWith ("AIFF", 8) || startsWith ("AIFC", 8)))
        return "an AIFF file whose sample format is not supported";
    if (startsWith ("ID3") || ((unsigned char) head[0] == 0xff && ((unsigned char) head[1] & 0xe0) == 0xe0))
        return "an MP3 or other MPEG audio file";
    if (startsWith ("ftyp", 4))
        return "an MP4 or M4A file";
    if (startsWith ("caff"))
        return "a CAF file";
    if (startsWith (".snd"))
        return "an AU file";
    if (startsWith ("MThd"))
        return "a MIDI file, which holds notes and no audio";
    return {};
}
} // namespace

void checkChannelsAndRate (const juce::File& file, int numChannels, double sampleRate)
{
    if (numChannels < 1 || numChannels > 2)
        throw CliError (quotedPath (file) + " has " + std::to_string (numChannels) +
                        " channels; only mono and stereo are processed");
    if (!(sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate))
        throw CliError (quotedPath (file) + " runs at " + shortestGeneral (sampleRate).toStdString() +
                        " Hz; the rate must be between 22050 and 192000 Hz");
}

int AudioInput::read (juce::AudioBuffer<float>& dest, int numFrames)
{
    const int count = readFrames (dest.getArrayOfWritePointers(), std::min (numFrames, dest.getNumSamples()));
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = dest.getWritePointer (c);
        for (int i = 0; i < count; ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
    position += count;
    return count;
}

std::unique_ptr<AudioInput> openAudioInput (const juce::File& file)
{
    const auto name = quotedPath (file);
    const auto fileKind = platform::kindOf (file);
    if (fileKind == platform::FileKind::missing)
        throw CliError (name + " does not exist");
    if (fileKind == platform::FileKind::folder)
        throw CliError (name + " is a folder, not an audio file");
    if (auto stream = openInputStream (file); stream == nullptr)
        throw CliError (name + " cannot be read: " + describeOpenFailure (errno));

    if (auto wav = openWavInput (file))
        return wav;
    if (auto flac = openFlacInput (file))
        return flac;

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto stream = openInputStream (file))
        reader.reset (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        const auto kind = recogniseFormat (file);
        if (kind.isNotEmpty())
            throw CliError (name + " is " + kind.toStdString() +
                            ", which is not supported; WAV, AIFF, FLAC and Ogg Vorbis are");
        throw CliError (name + " is not a WAV, AIFF, FLAC or Ogg audio file");
    }

    checkChannelsAndRate (file, (int) reader->numChannels, reader->sampleRate);

    const bool aiff = reader->getFormatName().containsIgnoreCase ("AIFF");
    const juce::int64 frames =
        aiff ? framesInAiff (file, (int) reader->numChannels, (int) reader->bitsPerSample) : reader->lengthInSamples;
    auto input = std::make_unique<FrameworkInput> (std::move (reader), frames);
    if (input->getLengthInSamples() <= 0)
        throw CliError (name + " holds no audio");
    return input;
}

juce::String describeShortfall (const juce::File& file, const AudioInput& input)
{
    if (input.getLengthInSamples() >= input.getDeclaredLength())
        return {};
    const double rate = input.getSampleRate();
    return juce::String (quotedPath (file)) + " ends early: its header announces " +
           fixedDecimals (input.getDeclaredLength() / rate, 2) + " s (" + juce::String (input.getDeclaredLength()) +
           " frames), the file holds " + fixedDecimals (input.getLengthInSamples() / rate, 2) + " s (" +
           juce::String (input.getLengthInSamples()) + " frames); what is there is processed";
}

} // namespace aurvel::cli
