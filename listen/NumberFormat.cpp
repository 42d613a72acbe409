#include "NumberFormat.h"

#include <charconv>

namespace aurvel
{
namespace
{
// Room for the longest fixed form of a double (over 300 integer digits) and its decimals.
constexpr int textCapacity = 512;

juce::String converted (double value, std::chars_format format, int precision)
{
    char text[textCapacity];
    const auto result = std::to_chars (text, text + textCapacity, value, format, precision);
    if (result.ec != std::errc())
        return {};
    return juce::String (text, (size_t) (result.ptr - text));
}
} // namespace

juce::String fixedDecimals (double value, int decimals)
{
    return converted (value, std::chars_format::fixed, juce::jlimit (0, 17, decimals));
}

juce::String shortestGeneral (double value)
{
    return converted (value, std::chars_format::general, 6);
}

} // namespace aurvel
