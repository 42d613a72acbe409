// Numbers as files hold them: the framework's own text in the C locale, whatever locale a host sets.

#include <CommaLocale.h>
#include <NumberFormat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace aurvel
{
namespace
{
// Parameter values as the tree holds them (floats widened to doubles), and doubles of every magnitude
// on both sides of each of the writer's precision steps.
std::vector<double> storedNumberSamples()
{
    // Covers both zeros, floats such as -2.3 in their widened form, and close neighbours of a
    // power of ten: 1.0000001e-5 and 9.99999e-6 lie on either side of 1e-5.
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               -1.5,
                               15.0,
                               -2.299999952316284,
                               5.90000057220459,
                               0.1,
                               0.01,
                               0.001,
                               0.0001,
                               1e-5,
                               1.0000001e-5,
                               9.99999e-6,
                               1e-300,
                               1e300,
                               1e6,
                               999999.9,
                               -1e6,
                               123456.789,
                               65536.0,
                               0.5e-7,
                               1e21,
                               -3.0,
                               200.0,
                               99.6,
                               1.0 / 3.0,
                               -2147483648.5,
                               2.5e15,
                               1e-4,
                               9.99e-2,
                               10.0,
                               100.0,
                               1000.0,
                               10000.0};
    // The seed fixes the engine's sequence, but the standard leaves open how distributions turn it
    // into numbers. A failing value therefore repeats with the same standard library and may
    // differ with another.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> parameter (-200.0f, 200.0f);
    std::uniform_real_distribution<double> exponent (-12.0, 12.0);
    for (int i = 0; i < 4000; ++i)
    {
        values.push_back ((double) parameter (random));
        // Drawing the exponent rather than the value gives each decade from 1e-12 to 1e12 an equal
        // share; a plain uniform draw would almost never yield a small number. The sign alternates
        // with i.
        values.push_back ((i % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, exponent (random)));
    }
    return values;
}

// The framework's texts are collected before the comma locale is set, because juce::var follows
// the process locale, as the "-1,5..." check shows. Collected later, they would hold commas and be
// no reference.
TEST (StoredNumber, IsTheFrameworksTextInTheCLocaleAndStaysSoUnderACommaLocale)
{
    const auto values = storedNumberSamples();
    std::vector<juce::String> frameworkTexts;
    for (const double value : values)
    {
        frameworkTexts.push_back (juce::var (value).toString());
        ASSERT_EQ (storedNumber (value), frameworkTexts.back()) << value;
        // Sixteen digits or so: every float a parameter holds reads back exactly.
        ASSERT_EQ ((float) frameworkTexts.back().getDoubleValue(), (float) value) << value;
    }

    test::CommaLocale comma;
    // Without the locale, or with one that changes nothing, the loop below would repeat the first
    // comparison and prove nothing; hence two hard stops before it.
    ASSERT_TRUE (comma.installed) << test::CommaLocale::name << " is not installed: scripts/setup generates it";
    ASSERT_EQ (juce::var (-1.5).toString(), "-1,500000000000000") << "the comma locale is not in effect";
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ (storedNumber (values[i]), frameworkTexts[i]) << values[i];
}

// A comma is replaced when it is the sole separator, has a digit on each side and the rest reads
// as one number. "1,000,000" could be grouping, "1.000,5" already has a point, and "1,5e" and "1,5
// dB" end in something that is no number, so these come back as they were. Spaces around a
// converted number are dropped: " 1,5 " gives "1.5".
TEST (StoredNumber, ACommaBecomesThePointOnlyWhereItCanMeanNothingElse)
{
    struct Case
    {
        const char* text;
        const char* read;
    };
    const Case cases[]{
        {"-1,500000000000000", "-1.500000000000000"},
        {"-2,299999952316284", "-2.299999952316284"},
        {"15,0", "15.0"},
        {"+1,5", "+1.5"},
        {" 1,5 ", "1.5"},
        {"1,5e-6", "1.5e-6"},
        {"1,5E+06", "1.5E+06"},
        {"-1.5", "-1.5"},
        {"1,000,000", "1,000,000"},
        {"1.000,5", "1.000,5"},
        {"1,", "1,"},
        {",5", ",5"},
        {"-,5", "-,5"},
        {"1,5e", "1,5e"},
        {"1,5 dB", "1,5 dB"},
        {"a,b", "a,b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (withDecimalPoint (c.text), c.read) << '"' << c.text << '"';
}

// Stricter than withDecimalPoint: one leftover character, even a space, refuses the whole text,
// and a comma is not converted. A single leading plus is accepted, but not a second sign after it.
// Numbers too large or too small are not refused: 1e999 reads as infinity and 1e-999 as zero.
TEST (ReadDecimal, ReadsTheWholeTextWithAPointUnderAnyLocale)
{
    test::CommaLocale comma;
    ASSERT_TRUE (comma.installed) << test::CommaLocale::name << " is not installed: scripts/setup generates it";

    struct Case
    {
        const char* text;
        std::optional<double> value;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Case cases[]{
        {"-1.5", -1.5},
        {"+2.25", 2.25},
        {"-9", -9.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0},
        {"inf", inf},
        {"-1,5", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1.5", std::nullopt},
        {"1.5 ", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ (readDecimal (c.text), c.value) << '"' << c.text << '"';
    // NaN equals nothing, itself included, so it cannot stand in the table. A refused read would
    // become 0.0 here and fail the check.
    EXPECT_TRUE (std::isnan (readDecimal ("nan").value_or (0.0)));
}

} // namespace
} // namespace aurvel
