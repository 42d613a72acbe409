#include "UntrustedXml.h"

#include <cstring>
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
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++tags > maxUntrustedXmlTags)
            return false;
    return true;
}

// The length of the well-formed sequence that starts at bytes[0], or 0.
size_t utf8SequenceLength (const juce::uint8* bytes, size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint8 lowest = 0x80, highest = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            lowest = 0xa0;
        if (lead == 0xed)
            highest = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            lowest = 0x90;
        if (lead == 0xf4)
            highest = 0x8f;
    }
    if (length == 0 || length > available || bytes[1] < lowest || bytes[1] > highest)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

bool startsWithUtf16ByteOrderMark (const juce::uint8* bytes, size_t size)
{
    return size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
    return !error && std::filesystem::is_regular_file (status);
}
} // namespace

std::optional<juce::String> decodeUtf8Strictly (const char* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return juce::String();
    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size)))
        size = (size_t) (zero - bytes);

    const auto* unsignedBytes = reinterpret_cast<const juce::uint8*> (bytes);
    for (size_t i = 0; i < size;)
    {
        const auto length = utf8SequenceLength (unsignedBytes + i, size - i);
        if (length == 0)
            return std::nullopt;
        i += length;
    }
    return juce::String::fromUTF8 (bytes, (int) size);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxUntrustedXmlBytes || !hasFewEnoughTags (text) ||
        text.contains ("<!DOCTYPE"))
        return {};

    // An '&' before a tag makes the parser read that text as elements and then past its end; a
    // writer of XML never leaves an '&' unescaped.
    if (text.contains ("&<"))
        return {};

    // The parser accepts text that stops inside the root's opening tag as an empty root, which
    // would reset every parameter; a whole document ends with a tag's closing bracket.
    if (!text.trimEnd().endsWithChar ('>'))
        return {};

    // The parser loops for ever on a processing instruction followed by text inside an element;
    // the XML declaration at the very start is the only one these documents have.
    auto afterDeclaration = text.trimStart();
    if (afterDeclaration.startsWith ("<?"))
        afterDeclaration = afterDeclaration.fromFirstOccurrenceOf ("?>", false, false);
    if (afterDeclaration.contains ("<?"))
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

    const auto text = decodeUtf8Strictly (bytes + 8, (size_t) textLength);
    return text.has_value() ? parseUntrustedXml (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> readXmlFromFile (const juce::File& file)
{
    if (!isRegularFile (file) || file.getSize() > maxUntrustedXmlBytes)
        return {};

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return {};

    juce::MemoryBlock content;
    in.readIntoMemoryBlock (content, maxUntrustedXmlBytes + 1);
    return readXmlFromFileContents (content.getData(), content.getSize());
}

std::unique_ptr<juce::XmlElement> readXmlFromFileContents (const void* data, size_t size)
{
    if (size > (size_t) maxUntrustedXmlBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto* unsignedBytes = reinterpret_cast<const juce::uint8*> (bytes);

    // UTF-16 text is re-encoded character by character, which keeps the string's bytes consistent.
    if (startsWithUtf16ByteOrderMark (unsignedBytes, size))
        return parseUntrustedXml (juce::String::createStringFromData (bytes, (int) size));

    const size_t byteOrderMark = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3 : 0;
    const auto text = decodeUtf8Strictly (bytes + byteOrderMark, size - byteOrderMark);
    return text.has_value() ? parseUntrustedXml (*text) : nullptr;
}

} // namespace aurvel
