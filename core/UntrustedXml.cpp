#include "UntrustedXml.h"

#include <filesystem>
#include <system_error>

namespace aurvel
{
namespace
{
constexpr juce::uint32 xmlBlockMagic = 0x21324356; // "VC2!"

// Every nesting level of the parser consumes one '<', so their count bounds its recursion.
bool hasFewEnoughTags (const juce::String& text)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++tags > maxUntrustedXmlTags)
            return false;
    return true;
}

// UTF-8 decoding may read up to three bytes past a truncated sequence, so it runs on a zero-padded copy.
juce::String decodeUtf8 (const char* bytes, int size)
{
    juce::MemoryBlock padded ((size_t) size + 4, true);
    padded.copyFrom (bytes, 0, (size_t) size);
    return juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), size);
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
    return ! error && std::filesystem::is_regular_file (status);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxUntrustedXmlBytes || ! hasFewEnoughTags (text)
        || text.contains ("<!DOCTYPE"))
        return {};

    // The parser accepts text that stops inside the root's opening tag as an empty root, which
    // would reset every parameter; a whole document ends with a tag's closing bracket.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readXmlFromStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlockMagic)
        return {};

    const auto statedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (statedLength <= 0)
        return {};

    const int textLength = juce::jmin (sizeInBytes - 8, statedLength);
    if (textLength > maxUntrustedXmlBytes)
        return {};

    return parseUntrustedXml (decodeUtf8 (bytes + 8, textLength));
}

std::unique_ptr<juce::XmlElement> readXmlFromFile (const juce::File& file)
{
    if (! isRegularFile (file) || file.getSize() > maxUntrustedXmlBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock content;
    in.readIntoMemoryBlock (content, maxUntrustedXmlBytes + 1);
    const auto size = content.getSize();
    if (size > (size_t) maxUntrustedXmlBytes)
        return {};

    // As in decodeUtf8: the framework's decoder may step past a truncated sequence at the end.
    content.ensureSize (size + 4, true);
    return parseUntrustedXml (juce::String::createStringFromData (content.getData(), (int) size));
}

} // namespace aurvel
