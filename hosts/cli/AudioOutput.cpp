#include "AudioOutput.h"

#include "CliError.h"
#include "Platform.h"
#include "SystemErrors.h"

#include <NumberFormat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace aurvel::cli
{
namespace
{
// Far below what one write call may take, and large enough that the calls cost nothing.
constexpr int framesPerWrite = 1 << 16;

int bitsFor (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16:
            return 16;
        case SampleFormat::int24:
            return 24;
        case SampleFormat::float32:
            return 32;
    }
    return 24;
}
} // namespace

// The file's own descriptor behind a buffer: a short write is retried until the disk takes all or refuses,
// and the first refusal is kept, because the writers ignore a failed flush or header patch.
class AudioOutput::DescriptorStream final : public juce::OutputStream
{
public:
    explicit DescriptorStream (WriteStatus& writeStatus) :
        status (writeStatus), repositionable (platform::isRepositionable (status.descriptor)),
        start (repositionable ? platform::currentPosition (status.descriptor) : 0)
    {
        buffer.reserve (bufferBytes);
    }
    ~DescriptorStream() override { flush(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const char*> (data);
        // Older bytes leave first to keep the order. With 60000 bytes held and 10000 arriving, the
        // sum passes 65536, so the 60000 are written and the 10000 kept. A block of 65536 or more
        // bypasses the buffer, which is empty by then.
        if (buffer.size() + numBytes > bufferBytes && !flushBuffer())
            return false;
        if (numBytes >= bufferBytes)
        {
            if (!writeAll (bytes, numBytes))
                return false;
        }
        else
        {
            buffer.insert (buffer.end(), bytes, bytes + numBytes);
        }
        position += (juce::int64) numBytes;
        return true;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        if (!flushBuffer())
            return false;
        // A pipe cannot go back; its header already says the sizes are unknown.
        if (!repositionable)
            return false;
        if (!platform::seekTo (status.descriptor, start + newPosition))
            return record (describeWriteFailure (errno));
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }
    void flush() override { flushBuffer(); }

private:
    static constexpr size_t bufferBytes = 1 << 16;

    bool flushBuffer()
    {
        if (!repositionable && !headerSent)
            markSizesUnknown();
        headerSent = true;
        const bool ok = writeAll (buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

    bool writeAll (const char* bytes, size_t numBytes)
    {
        if (!status.error.empty())
            return false;
        while (numBytes > 0)
        {
            const long written = platform::writeSome (status.descriptor, bytes, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return record (written < 0 ? describeWriteFailure (errno) : "the disk took no more data");
            bytes += written;
            numBytes -= (size_t) written;
        }
        return true;
    }

    bool record (const std::string& error)
    {
        if (status.error.empty())
            status.error = error;
        return false;
    }

    // The RIFF size and the data chunk's size of the header at the start of the buffer become 0xFFFFFFFF.
    void markSizesUnknown()
    {
        const auto setUnknown = [this] (size_t at)
        {
            if (at + 4 <= buffer.size())
                std::memset (buffer.data() + at, 0xff, 4);
        };
        if (buffer.size() < 12 || std::memcmp (buffer.data(), "RIFF", 4) != 0)
            return;
        setUnknown (4);
        for (size_t chunk = 12; chunk + 8 <= buffer.size();)
        {
            if (std::memcmp (buffer.data() + chunk, "data", 4) == 0)
                return setUnknown (chunk + 4);
            const auto* size = reinterpret_cast<const unsigned char*> (buffer.data() + chunk + 4);
            const size_t bytes =
                (size_t) size[0] | ((size_t) size[1] << 8) | ((size_t) size[2] << 16) | ((size_t) size[3] << 24);
            chunk += 8 + bytes + (bytes & 1);
        }
    }

    WriteStatus& status;
    const bool repositionable;
    const juce::int64 start; // where the file began on a descriptor that was already written to
    bool headerSent = false;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

AudioOutput::AudioOutput (OutputSet& outputs, const juce::File& target, double sampleRate, int numChannels,
                          SampleFormat sampleFormat) :
    shownName (quotedPath (target)),
    format (sampleFormat)
{
    const auto& staged = outputs.stage (target);
    status.descriptor = platform::createNewFile (staged.getFile());
    if (status.descriptor < 0)
        fail ("cannot be written: " + describeOpenFailure (errno));
    openWriter (target.hasFileExtension ("flac"), sampleRate, numChannels);
}

AudioOutput::AudioOutput (int descriptor, double sampleRate, int numChannels, SampleFormat sampleFormat) :
    shownName ("standard output"), format (sampleFormat)
{
    status.descriptor = descriptor;
    openWriter (false, sampleRate, numChannels);
}

void AudioOutput::openWriter (bool flac, double sampleRate, int numChannels)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (flac)
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<DescriptorStream> (status);
    writer.reset (
        audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsFor (format), {}, 0));
    if (writer == nullptr)
        throw CliError (shownName + ": " + audioFormat->getFormatName().toStdString() + " cannot hold " +
                        std::to_string (numChannels) + " channels at " + shortestGeneral (sampleRate).toStdString() +
                        " Hz");
    stream.release(); // the writer owns it now
}

AudioOutput::~AudioOutput()
{
    writer.reset();
    if (status.descriptor >= 0)
        platform::closeFile (status.descriptor);
}

void AudioOutput::fail (const std::string& what) const
{
    throw CliError (shownName + " " + what);
}

void AudioOutput::setDither (DitherMode mode, double sampleRate) noexcept
{
    const int bits = bitsFor (format);
    dithered = bits != 32 && mode != DitherMode::none;
    dither.prepare ({dithered ? mode : DitherMode::none, bits, sampleRate});
}

bool AudioOutput::writeGridSteps (const juce::AudioBuffer<float>& block, int startFrame, int numFrames)
{
    // The writer's own conversion rounds step k / 2^(bits-1) down to k - 1 from half scale up, so the nearest
    // steps (those the dither chose, when it runs) are handed over as integers, each at the top of its 32 bits.
    const int bits = bitsFor (format);
    const double steps = std::ldexp (1.0, bits - 1);
    const int scale = 1 << (32 - bits);
    const int channels = block.getNumChannels();
    gridSteps.resize ((size_t) (channels * numFrames));
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = block.getReadPointer (c, startFrame);
        int* out = gridSteps.data() + (size_t) (c * numFrames);
        for (int i = 0; i < numFrames; ++i)
        {
            const double step = std::floor ((double) samples[i] * steps + 0.5);
            out[i] = std::isnan (step) ? 0 : (int) std::clamp (step, -steps, steps - 1.0) * scale;
        }
        pointers[(size_t) c] = out;
    }
    return writer->write (pointers.data(), numFrames);
}

void AudioOutput::quantize (juce::AudioBuffer<float>& block, int numFrames) noexcept
{
    dither.process (block.getArrayOfWritePointers(), block.getNumChannels(), numFrames);
}

void AudioOutput::write (const juce::AudioBuffer<float>& block, int startFrame, int numFrames)
{
    if (format != SampleFormat::float32)
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            const float* samples = block.getReadPointer (c, startFrame);
            for (int i = 0; i < numFrames; ++i)
                clippedSamples += std::abs (samples[i]) > 1.0f ? 1 : 0;
        }

    for (int done = 0; done < numFrames;)
    {
        const int count = std::min (framesPerWrite, numFrames - done);
        // Integer files always take the nearest step: the writer's own conversion would round down, and write
        // a step at or above half scale one step low, so PUSH 0 of a 24-bit file would not give the file back.
        const bool taken = format != SampleFormat::float32
                               ? writeGridSteps (block, startFrame + done, count)
                               : writer->writeFromAudioSampleBuffer (block, startFrame + done, count);
        if (!taken || !status.error.empty())
            fail ("could not be written: " +
                  (status.error.empty() ? std::string ("the writer refused") : status.error));
        done += count;
    }
}

void AudioOutput::finish()
{
    // Deleting the writer patches the header and flushes the stream; either may meet a full disk.
    writer.reset();
    if (!status.error.empty())
        fail ("could not be written to the end: " + status.error);
    const int descriptor = std::exchange (status.descriptor, -1);
    if (!platform::closeFile (descriptor))
        fail ("could not be written to the end: " + describeWriteFailure (errno));
}

} // namespace aurvel::cli
