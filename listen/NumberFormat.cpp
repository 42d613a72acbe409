#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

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

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Trailing zeros after the point go, one digit after it stays; the exponent loses its '+' and leading
// zeros, and goes when nothing is left of it: "1.500000e+06" becomes "1.5e6", "0.000e+00" becomes "0.0".
juce::String shortened (const juce::String& text)
{
    const int exponentAt = text.indexOfAnyOf ("eE");
    auto mantissa = exponentAt >= 0 ? text.substring (0, exponentAt) : text;
    auto exponent = exponentAt >= 0 ? text.substring (exponentAt + 1) : juce::String();

    const int point = mantissa.indexOfChar ('.');
    if (point >= 0)
    {
        int end = mantissa.length();
        while (end > point + 2 && mantissa[end - 1] == '0')
            --end;
        mantissa = mantissa.substring (0, end);
    }
    if (exponentAt < 0)
        return mantissa;

    const bool negative = exponent.startsWithChar ('-');
    exponent = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
    if (exponent.isEmpty())
        return mantissa;
    return mantissa + "e" + (negative ? "-" : "") + exponent;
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

juce::String storedNumber (double value)
{
    if (!std::isfinite (value))
        return std::isnan (value) ? "nan" : (value < 0.0 ? "-inf" : "inf");

    const double magnitude = std::abs (value);
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shortened (converted (value, std::chars_format::scientific, 15));
    if ((double) (int) value == value)
        return converted (value, std::chars_format::fixed, 1);

    // Enough decimals for about sixteen significant digits at this magnitude.
    const int decimals = magnitude < 1.0     ? (magnitude >= 1.0e-1   ? 16
                                                : magnitude >= 1.0e-2 ? 17
                                                : magnitude >= 1.0e-3 ? 18
                                                : magnitude >= 1.0e-4 ? 19
                                                                      : 20)
                         : magnitude < 1.0e1 ? 15
                         : magnitude < 1.0e2 ? 14
                         : magnitude < 1.0e3 ? 13
                         : magnitude < 1.0e4 ? 12
                         : magnitude < 1.0e5 ? 11
                                             : 10;
    return shortened (converted (value, std::chars_format::fixed, decimals));
}

juce::String withDecimalPoint (const juce::String& text)
{
    const auto trimmed = text.trim();
    const int comma = trimmed.indexOfChar (',');
    if (comma < 0 || trimmed.containsChar ('.') || trimmed.lastIndexOfChar (',') != comma)
        return text;

    // Digits on both sides of the comma, then at most an exponent: nothing else could have been meant.
    const int signLength = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? 1 : 0;
    int i = signLength;
    while (i < comma && isDigit (trimmed[i]))
        ++i;
    if (i != comma || comma == signLength)
        return text;
    int j = comma + 1;
    while (j < trimmed.length() && isDigit (trimmed[j]))
        ++j;
    if (j == comma + 1)
        return text;
    if (j < trimmed.length())
    {
        if (trimmed[j] != 'e' && trimmed[j] != 'E')
            return text;
        int k = j + 1;
        if (k < trimmed.length() && (trimmed[k] == '-' || trimmed[k] == '+'))
            ++k;
        const int exponentDigits = k;
        while (k < trimmed.length() && isDigit (trimmed[k]))
            ++k;
        if (k == exponentDigits || k != trimmed.length())
            return text;
    }
    return trimmed.replaceCharacter (',', '.');
}

std::optional<double> readDecimal (std::string_view text)
{
    // from_chars takes no '+', which the C reader accepted.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix (1);
    double value = 0.0;
    const auto result = std::from_chars (text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec == std::errc::invalid_argument || result.ptr != text.data() + text.size())
        return std::nullopt;
    // Out of range: as the C reader does, a huge number reads as infinite and a tiny one as zero.
    if (result.ec == std::errc::result_out_of_range)
    {
        const bool negative = text[0] == '-';
        const auto e = text.find_first_of ("eE");
        const auto whole = text.substr (0, std::min (text.find ('.'), e));
        const bool tiny = e != std::string_view::npos ? e + 1 < text.size() && text[e + 1] == '-'
                                                      : whole.find_first_of ("123456789") == std::string_view::npos;
        return tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    return value;
}

} // namespace aurvel
