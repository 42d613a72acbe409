#pragma once

// Reading files under their exact names (through the platform layer): a stream for the decoders, and
// whole small files such as saved states and presets.

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace aurvel::cli
{

// A juce::InputStream over a descriptor it owns.
class DescriptorInputStream : public juce::InputStream
{
public:
    explicit DescriptorInputStream (int descriptor);
    ~DescriptorInputStream() override;

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    // errno of the first failed read, 0 while none failed.
    int getReadError() const noexcept { return readError; }

private:
    int descriptor;
    juce::int64 totalLength;
    juce::int64 position = 0;
    int readError = 0;
};

// The file as a stream, or nullptr with errno set.
std::unique_ptr<DescriptorInputStream> openInputStream (const juce::File& file);

// The whole of a regular file of at most maxBytes, for what is read into memory whole. Throws CliError
// with one line for anything else (missing, a folder, a FIFO or device, larger than maxBytes, unreadable);
// what names the kind of file expected, e.g. "a saved Aurvel state".
juce::MemoryBlock readSmallRegularFile (const juce::File& file, juce::int64 maxBytes, const std::string& what);

} // namespace aurvel::cli
