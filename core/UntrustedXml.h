#pragma once

// XML that arrives from outside (host state blocks, preset files), parsed only within bounds
// that the framework's recursive parser and tree copies survive on any thread's stack.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace aurvel
{

// A state or preset that this product writes is about 1 kB and holds about twenty tags.
constexpr int maxUntrustedXmlBytes = 64 * 1024;
constexpr int maxUntrustedXmlTags = 512;

// The text up to its first zero byte, when that is well-formed UTF-8 (no overlong forms,
// surrogates or code points beyond U+10FFFF). The framework's strings copy their bytes as they
// come but size them by the characters they decode to, so any other bytes overrun them.
std::optional<juce::String> decodeUtf8Strictly (const char* bytes, size_t size);

// The document element, or nothing when the text is too long, has too many tags, carries a
// document type declaration (whose entities the parser expands without limit), an '&' right
// before a '<' (which makes it read past the text) or a processing instruction after the XML
// declaration (on which it can loop for ever), does not end with its root's closing tag, or is
// not XML.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// Reads the framework's byte wrapping of XML ("VC2!", length, UTF-8 text) as getXmlFromBinary
// does, but never decodes past the block or malformed UTF-8, and parses within the bounds above.
std::unique_ptr<juce::XmlElement> readXmlFromStateBlock (const void* data, int sizeInBytes);

// Parses the bytes of a whole file as readXmlFromFile does.
std::unique_ptr<juce::XmlElement> readXmlFromFileContents (const void* data, size_t size);

// Parses a regular file no longer than the bound, in UTF-8 (with or without its byte-order
// mark) or in UTF-16 with its byte-order mark; devices, pipes and folders yield nothing.
std::unique_ptr<juce::XmlElement> readXmlFromFile (const juce::File& file);

} // namespace aurvel
