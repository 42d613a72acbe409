/*
 * Turns the raw bytes of a file name into juce text and back without loss, and makes that text fit
 * for printing. Incoming bytes are decoded one strict UTF-8 sequence at a time, and a byte that
 * fails to decode is carried alone as a code point of its own block. The way back recognises the
 * block through the same test, so both directions have to agree on its base. The printing
 * functions go one way: nothing here parses their escapes back into bytes.
 */
#include "FileNames.h"

#include <cstdio>
#include <vector>

namespace aurvel::cli
{
namespace
{
// The block ends at 0x10fe00 + 0xff = 0x10feff, still below Unicode's last code point 0x10ffff and
// clear of the surrogates.
constexpr juce::juce_wchar carriedByteBase = 0x10fe00;

bool isCarriedByte (juce::juce_wchar c)
{
    return c >= carriedByteBase && c <= carriedByteBase + 0xff;
}

bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The code point of the strict UTF-8 sequence at bytes[at] and its length, or a length of 0 when the
// bytes there are not one (cut short, overlong, a surrogate, beyond U+10FFFF).
juce::juce_wchar decodeOne (const std::string& bytes, size_t at, size_t& length)
{
    const auto lead = (unsigned char) bytes[at];
    length = 0;
    if (lead < 0x80)
    {
        length = 1;
        return lead;
    }
    // Leads 0x80 to 0xc1 give 0: they are continuation bytes or could begin nothing but overlong
    // forms. Leads from 0xf5 up would pass U+10FFFF.
    const size_t count = lead >= 0xf0 && lead <= 0xf4 ? 4
                         : lead >= 0xe0               ? (lead <= 0xef ? 3 : 0)
                         : lead >= 0xc2               ? 2
                                                      : 0;
    if (count == 0 || at + count > bytes.size())
        return 0;
    // The mask keeps the lead's payload bits. For 0xe2 0x82 0xac it is 0x7f >> 3 = 0x0f, so c goes
    // 0x2, 0x82, 0x20ac.
    juce::juce_wchar c = lead & (0x7f >> count);
    for (size_t i = 1; i < count; ++i)
    {
        const auto next = (unsigned char) bytes[at + i];
        if (!isContinuation (next))
            return 0;
        c = (c << 6) | (next & 0x3f);
    }
    // Indexed by count. A value below the entry was written longer than needed: 0xe0 0x80 0x80
    // decodes to 0, under the 0x800 of three bytes.
    const juce::juce_wchar smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[count] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    length = count;
    return c;
}

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char bytes[8] = {};
    const auto end = juce::CharPointer_UTF8 (bytes);
    auto writer = end;
    // write moves writer past the bytes it stores, so its distance from the start of bytes is the
    // encoded length.
    writer.write (c);
    out.append (bytes, (size_t) (writer.getAddress() - bytes));
}

void appendEscape (std::string& out, const char* format, unsigned int value)
{
    char text[12];
    std::snprintf (text, sizeof (text), format, value);
    out += text;
}
} // namespace

juce::String nameFromNativeBytes (const std::string& bytes)
{
    std::vector<juce::juce_wchar> text;
    text.reserve (bytes.size());
    for (size_t at = 0; at < bytes.size();)
    {
        size_t length = 0;
        const juce::juce_wchar c = decodeOne (bytes, at, length);
        // A well-formed code point of the carrying block goes to the else branch too. Its bytes
        // are carried one by one, or the way back would shrink it to a single byte.
        if (length > 0 && !isCarriedByte (c))
        {
            text.push_back (c);
            at += length;
        }
        else
        {
            text.push_back (carriedByteBase + (unsigned char) bytes[at]);
            ++at;
        }
    }
    // CharPointer_UTF32 has no length and reads up to a zero, so the terminator is required.
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}

bool carriesBytes (const juce::String& name)
{
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        if (isCarriedByte (p.getAndAdvance()))
            return true;
    return false;
}

std::string nativeBytesFromName (const juce::String& name)
{
    std::string bytes;
    bytes.reserve ((size_t) name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if (isCarriedByte (c))
            bytes.push_back ((char) (c - carriedByteBase));
        else
            appendUtf8 (bytes, c);
    }
    return bytes;
}

juce::String printableName (const juce::String& name)
{
    std::string shown;
    shown.reserve ((size_t) name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        // Carried bytes are tested first, or they would fall through to appendUtf8 and be printed
        // as private code points.
        if (isCarriedByte (c))
            appendEscape (shown, "\\x%02x", (unsigned int) (c - carriedByteBase));
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 0x20 || c == 0x7f)
            appendEscape (shown, "\\x%02x", (unsigned int) c);
        else if (c >= 0x80 && c <= 0x9f)
            appendEscape (shown, "\\u%04x", (unsigned int) c);
        else
            appendUtf8 (shown, c);
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

juce::String shownPath (const juce::File& file)
{
    return printableName (file.getFullPathName());
}

std::string quotedPath (const juce::File& file)
{
    return "\"" + shownPath (file).toStdString() + "\"";
}

} // namespace aurvel::cli
