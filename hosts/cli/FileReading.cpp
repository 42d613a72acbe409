/*
 * Reads files through descriptors of the platform layer, either as a juce stream or as one block
 * of bounded size. Both ways hand the open descriptor to a DescriptorInputStream, whose destructor
 * closes it. The stream does not throw when a read fails: it keeps the errno, and a caller that
 * must tell a failure from the end of the file has to ask for it, as readSmallRegularFile does.
 */
#include "FileReading.h"

#include "CliError.h"
#include "FileNames.h"
#include "Platform.h"
#include "SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace aurvel::cli
{

// Takes over the descriptor and asks for its size once; a negative size means the length is not
// known.
DescriptorInputStream::DescriptorInputStream (int openDescriptor) :
    descriptor (openDescriptor), totalLength (platform::sizeOfOpenFile (openDescriptor))
{
}

DescriptorInputStream::~DescriptorInputStream()
{
    platform::closeFile (descriptor);
}

bool DescriptorInputStream::isExhausted()
{
    return totalLength >= 0 ? position >= totalLength : readError != 0;
}

// One system read may bring less than was asked for, so this loops until the request is full, the
// file ends or a read fails. What arrived before a failure is still returned and counted in
// position.
int DescriptorInputStream::read (void* destination, int maxBytes)
{
    int done = 0;
    while (done < maxBytes)
    {
        const long count =
            platform::readSome (descriptor, static_cast<char*> (destination) + done, (size_t) (maxBytes - done));
        // A signal interrupted the call before it brought any data, so the same read is tried
        // again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            readError = errno;
        if (count <= 0)
            break;
        done += (int) count;
    }
    position += done;
    return done;
}

bool DescriptorInputStream::setPosition (juce::int64 newPosition)
{
    // position changes after a successful seek alone, so it keeps matching the descriptor's own
    // offset.
    if (!platform::seekTo (descriptor, newPosition))
        return false;
    position = newPosition;
    return true;
}

std::unique_ptr<DescriptorInputStream> openInputStream (const juce::File& file)
{
    const int descriptor = platform::openForReading (file);
    if (descriptor < 0)
        return nullptr;
    return std::make_unique<DescriptorInputStream> (descriptor);
}

juce::MemoryBlock readSmallRegularFile (const juce::File& file, juce::int64 maxBytes, const std::string& what)
{
    const auto name = quotedPath (file);
    // Only a regular file is opened: opening a FIFO waits for a writer, and a device may never end.
    switch (platform::kindOf (file))
    {
        case platform::FileKind::missing:
            throw CliError (name + " does not exist");
        case platform::FileKind::folder:
            throw CliError (name + " is a folder, not " + what);
        case platform::FileKind::other:
            throw CliError (name + " is not a regular file (a FIFO, a device or a socket), so it is not " + what);
        case platform::FileKind::regularFile:
            break;
    }

    const int descriptor = platform::openForReading (file);
    if (descriptor < 0)
        throw CliError (name + " cannot be read: " + describeOpenFailure (errno));
    // From here the stream owns the descriptor, and the throws below close it too.
    DescriptorInputStream stream (descriptor);
    // Checked again on the open descriptor, since the path may have come to name something else
    // after kindOf looked.
    if (stream.getTotalLength() < 0)
        throw CliError (name + " is not a regular file, so it is not " + what);
    if (stream.getTotalLength() > maxBytes)
        throw CliError (name + " is too large to be " + what + " (" + std::to_string (stream.getTotalLength()) +
                        " bytes; at most " + std::to_string (maxBytes) + ")");

    // Read to one byte past the bound, so a file that grows while it is read is caught too.
    juce::MemoryBlock block ((size_t) maxBytes + 1);
    const int count = stream.read (block.getData(), (int) block.getSize());
    if (stream.getReadError() != 0)
        throw CliError (name + " cannot be read: " + std::strerror (stream.getReadError()));
    if (count > maxBytes)
        throw CliError (name + " is too large to be " + what + " (more than " + std::to_string (maxBytes) + " bytes)");
    // Shrinks the block from maxBytes + 1 to what was read; an empty file gives an empty block.
    block.setSize ((size_t) count);
    return block;
}

} // namespace aurvel::cli
