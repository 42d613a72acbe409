/*
 * Picks a reader by a file's first 64 bytes and gives all readers a common read that silences bad
 * samples and keeps the position. openAudioInput rules out missing files and folders, reads the
 * head, lets identifyContainer choose, and turns to describeUnreadable only when no reader
 * resulted. describeShortfall and describeNonFinite report what reading has gathered, so they tell
 * the whole story only once the input is at its end.
 */
#include "AudioInput.h"

#include "AiffInput.h"
#include "CliError.h"
#include "FileReading.h"
#include "FlacInput.h"
#include "OggInput.h"
#include "Platform.h"
#include "SystemErrors.h"
#include "WavInput.h"

#include <NumberFormat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace aurvel::cli
{
namespace
{
// What a file the readers refuse holds, as far as its first bytes tell; empty when they tell nothing.
juce::String recogniseFormat (const char (&head)[64])
{
    auto startsWith = [&head] (const char* id, int at = 0)
    { return std::memcmp (head + at, id, std::strlen (id)) == 0; };
    // The last place tried is 64 minus the length, so an eight-letter name is compared up to
    // offset 56 and never past the array.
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
    // Without an ID3 tag, MPEG audio starts with eleven set bits: ff fb matches, as fb & e0 is e0,
    // while ff 1f does not.
    if (startsWith ("ID3") || ((unsigned char) head[0] == 0xff && ((unsigned char) head[1] & 0xe0) == 0xe0))
        return "an MP3 or other MPEG audio file";
    // In MP4 files the size of the first box takes the four bytes before its type.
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

void checkChannelsAndRate (const std::string& shownName, int numChannels, double sampleRate)
{
    if (numChannels < 1 || numChannels > 2)
        throw CliError (shownName + " has " + std::to_string (numChannels) +
                        " channels; only mono and stereo are processed");
    // Written as a negated range so that a NaN rate, which fails every comparison, is refused as
    // well.
    if (!(sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate))
        throw CliError (shownName + " runs at " + shortestGeneral (sampleRate).toStdString() +
                        " Hz; the rate must be between 22050 and 192000 Hz");
}

// Reads no more frames than dest has room for; dest needs at least numChannels channels, since
// each is written to.
int AudioInput::read (juce::AudioBuffer<float>& dest, int numFrames)
{
    const int count = readFrames (dest.getArrayOfWritePointers(), std::min (numFrames, dest.getNumSamples()));
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = dest.getWritePointer (c);
        for (int i = 0; i < count; ++i)
            if (!std::isfinite (samples[i]))
            {
                // Counted per sample, not per frame: a stereo frame that is bad on both sides adds
                // two.
                samples[i] = 0.0f;
                ++nonFiniteSamples;
            }
    }
    position += count;
    return count;
}

std::unique_ptr<AudioInput> openAudioInput (const juce::File& file)
{
    const auto name = quotedPath (file);
    const auto fileKind = platform::kindOf (file);
    // Checked before opening, so that the user reads the plain reason and not a general failure to
    // open.
    if (fileKind == platform::FileKind::missing)
        throw CliError (name + " does not exist");
    if (fileKind == platform::FileKind::folder)
        throw CliError (name + " is a folder, not an audio file");
    // Zeroed because a file shorter than 64 bytes fills only part of it, and the comparisons look
    // at the rest too.
    char head[64] = {};
    // The stream exists only within this if and else, so it is closed before a reader opens the
    // file again. errno is used at once, before another call can change it.
    if (auto stream = openInputStream (file); stream == nullptr)
        throw CliError (name + " cannot be read: " + describeOpenFailure (errno));
    else
        stream->read (head, sizeof (head));

    // The first bytes choose the reader, whatever the file is called.
    std::unique_ptr<AudioInput> input;
    switch (identifyContainer (head))
    {
        case Container::wav:
            input = openWavInput (file);
            break;
        case Container::aiff:
            input = openAiffInput (file);
            break;
        case Container::flac:
            input = openFlacInput (file);
            break;
        case Container::oggVorbis:
            input = openOggInput (file);
            break;
        case Container::unknown:
            break;
    }
    // Null comes from an unknown container, or from a reader that did not recognise the start
    // after all.
    if (input == nullptr)
        throw CliError (name + " " + describeUnreadable (head));
    if (input->getLengthInSamples() <= 0)
        throw CliError (name + " holds no audio");
    return input;
}

Container identifyContainer (const char (&head)[64])
{
    auto is = [&head] (const char* id, int at = 0) { return std::memcmp (head + at, id, 4) == 0; };
    // RIFF and FORM files carry a four-byte size after the first name, so the type that tells
    // audio from other content is at offset 8.
    if ((is ("RIFF") || is ("RF64") || is ("BW64")) && is ("WAVE", 8))
        return Container::wav;
    if (is ("FORM") && (is ("AIFF", 8) || is ("AIFC", 8)))
        return Container::aiff;
    if (is ("fLaC"))
        return Container::flac;
    // An Ogg file's first page holds the first header of its first stream, which names the codec.
    const int firstPacket = 27 + (unsigned char) head[26];
    // Byte 26 counts the entries of the table that follows the 27-byte page header, so with one
    // entry the packet starts at 28. Up to 30 entries fit, as 57 + 7 is 64; with more, the name
    // would lie past the array. The unsigned cast keeps counts above 127 from turning negative.
    if (is ("OggS") && firstPacket + 7 <= 64 && std::memcmp (head + firstPacket, "\x01vorbis", 7) == 0)
        return Container::oggVorbis;
    return Container::unknown;
}

std::string describeUnreadable (const char (&head)[64])
{
    const auto kind = recogniseFormat (head);
    if (kind.isNotEmpty())
        return "is " + kind.toStdString() + ", which is not supported; WAV, AIFF, FLAC and Ogg Vorbis are";
    return "is not a WAV, AIFF, FLAC or Ogg Vorbis audio file";
}

juce::String describeShortfall (const juce::String& shownName, const AudioInput& input)
{
    // An input that holds more than its header announces is not reported.
    if (input.getLengthInSamples() >= input.getDeclaredLength())
        return {};
    const double rate = input.getSampleRate();
    // With 441000 frames announced and 220500 found at 44100 Hz, it tells of 10.00 s and 5.00 s.
    return shownName + " ends early: its header announces " + fixedDecimals (input.getDeclaredLength() / rate, 2) +
           " s (" + juce::String (input.getDeclaredLength()) + " frames), the file holds " +
           fixedDecimals (input.getLengthInSamples() / rate, 2) + " s (" + juce::String (input.getLengthInSamples()) +
           " frames); what is there is processed";
}

juce::String describeNonFinite (const juce::String& shownName, const AudioInput& input)
{
    const auto count = input.getNonFiniteSamples();
    if (count == 0)
        return {};
    return shownName + " holds " + juce::String (count) +
           (count == 1 ? " sample that is not finite (NaN or infinite); it is"
                       : " samples that are not finite (NaN or infinite); they are") +
           " read as silence";
}

} // namespace aurvel::cli
