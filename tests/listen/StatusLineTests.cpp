/*
 * Pins the wording and digits of the pick report and of the number formatting under it. One table
 * of reports is checked twice, in the locale the tests start with and under a comma locale, to
 * show that the text does not follow the process setting. The formatters are compared with
 * literals and then with snprintf, which does follow it, so that comparison relies on CommaLocale
 * having ended with its own test.
 */
#include <CommaLocale.h>
#include <NumberFormat.h>
#include <StatusLine.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace aurvel
{
namespace
{
// Leaves alreadyLouderLufs unset, so a report shows no "ALREADY LOUDER" suffix unless a test sets
// it afterwards.
Pick pickWith (const char* name, float push, double landed)
{
    Pick p;
    p.name = name;
    p.values[pPush] = push;
    p.landedLufs = landed;
    return p;
}

// The index counts from zero while the report counts from one: index 8 of 10 reads as "PICK 9/10".
struct ReportCase
{
    double heard;
    int index, count;
    const char* name;
    float push;
    double landed;
    const char* expected;
};

// The heard loudness has one decimal throughout, while the aim has up to six significant digits
// without trailing zeros: -14.0 reads "-14" and -13.123456 reads "-13.1235".
void expectReportsReadAsDesigned()
{
    const ReportCase cases[] = {
        {-12.3, 0, 10, "BALANCED", 87.0f, -14.0, "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 87% LANDS IT AT -14"},
        {-31.0, 8, 10, "LOUD", 199.951f, -11.0,
         "HEARD -31.0 LUFS.  PICK 9/10 LOUD: PUSH 200% LANDS IT AT -11 (AS LOUD AS IT GOES)"},
        // Halves go to the even neighbour.
        {-12.3, 0, 10, "BALANCED", 86.5f, -14.0, "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 86% LANDS IT AT -14"},
        {-12.3, 0, 10, "BALANCED", 87.5f, -14.0, "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 88% LANDS IT AT -14"},
        {-12.3, 0, 10, "BALANCED", 0.0488f, -14.0, "HEARD -12.3 LUFS.  PICK 1/10 BALANCED: PUSH 0% LANDS IT AT -14"},
        // The suffix starts at 199 % itself, not at what the push rounds to.
        {-20.0, 9, 10, "OPEN", 198.97f, -17.0, "HEARD -20.0 LUFS.  PICK 10/10 OPEN: PUSH 199% LANDS IT AT -17"},
        {-20.0, 9, 10, "OPEN", 199.0f, -17.0,
         "HEARD -20.0 LUFS.  PICK 10/10 OPEN: PUSH 199% LANDS IT AT -17 (AS LOUD AS IT GOES)"},
        {-9.96, 2, 10, "BRIGHT", 120.0f, -6.0, "HEARD -10.0 LUFS.  PICK 3/10 BRIGHT: PUSH 120% LANDS IT AT -6"},
        {-70.0, 6, 10, "BIG LOW", 100.0f, -8.0, "HEARD -70.0 LUFS.  PICK 7/10 BIG LOW: PUSH 100% LANDS IT AT -8"},
        {-9.94, 0, 3, "VOCAL UP", 64.0f, -14.5, "HEARD -9.9 LUFS.  PICK 1/3 VOCAL UP: PUSH 64% LANDS IT AT -14.5"},
        {-15.0, 0, 10, "WIDE", 50.0f, -13.123456, "HEARD -15.0 LUFS.  PICK 1/10 WIDE: PUSH 50% LANDS IT AT -13.1235"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatPickReport (c.heard, c.index, c.count, pickWith (c.name, c.push, c.landed)), c.expected);
}

// The reference side of the comparisons: snprintf takes its decimal sign from the process locale,
// which also makes it the probe for whether a comma locale is in effect.
std::string printed (const char* format, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

TEST (StatusLine, PickReportsReadAsDesigned)
{
    expectReportsReadAsDesigned();
}

TEST (StatusLine, ASongAlreadyLouderThanTheAimIsToldWhereItLands)
{
    // The song lands above its aim even at 0 %, so the report gives the loudness reached, -10.06
    // rounded to -10.1, and moves the aim into the brackets.
    auto pick = pickWith ("BALANCED", 0.0488f, -14.0);
    pick.alreadyLouderLufs = -10.06;
    EXPECT_EQ (formatPickReport (-7.9, 0, 10, pick),
               "HEARD -7.9 LUFS.  PICK 1/10 BALANCED: PUSH 0% LANDS IT AT -10.1 (ALREADY LOUDER THAN -14)");
    pick.landedLufs = -14.5;
    EXPECT_TRUE (formatPickReport (-7.9, 0, 10, pick).endsWith ("(ALREADY LOUDER THAN -14.5)"));
}

TEST (StatusLine, PickReportsReadTheSameUnderACommaLocale)
{
    test::CommaLocale comma;
    ASSERT_TRUE (comma.installed) << test::CommaLocale::name << " is not installed: scripts/setup generates it";
    // If the locale had not taken hold, the table would pass here without testing anything.
    ASSERT_EQ (printed ("%.1f", -19.5), "-19,5") << "the comma locale is not in effect";
    expectReportsReadAsDesigned();
    EXPECT_TRUE (formatPickReport (-19.5, 0, 10, pickWith ("WARM", 87.0f, -14.0)).startsWith ("HEARD -19.5 LUFS."));
}

TEST (NumberFormat, ReadsAsPrintfDoesInTheCLocale)
{
    struct Case
    {
        double value;
        const char* oneDecimal;
        const char* general;
    };
    // Rounding works on the stored binary value. 0.25 is an exact half and goes to the even 0.2;
    // 0.35 is stored slightly below itself and gives 0.3. A carry can add a digit, as -9.96
    // becomes -10.0, and a negative that rounds to zero keeps its sign.
    const Case cases[]{
        {-19.5, "-19.5", "-19.5"},
        {-9.96, "-10.0", "-9.96"},
        {0.25, "0.2", "0.25"},
        {0.35, "0.3", "0.35"},
        {-0.04, "-0.0", "-0.04"},
        {-14.0, "-14.0", "-14"},
        {-13.123456, "-13.1", "-13.1235"},
        {1234567.0, "1234567.0", "1.23457e+06"},
        {0.00001, "0.0", "1e-05"},
        {-120.0, "-120.0", "-120"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (fixedDecimals (c.value, 1), c.oneDecimal) << c.value;
        EXPECT_EQ (shortestGeneral (c.value), c.general) << c.value;
    }
    EXPECT_EQ (fixedDecimals (2.5, 0), "2");
    EXPECT_EQ (fixedDecimals (-1.0 / 3.0, 4), "-0.3333");

    // Every loudness a report can show, on a grid fine enough to land on and around every half-way case.
    for (int i = -160000; i <= 20000; ++i)
    {
        // Runs from -80 to 10 in steps of 0.0005. Multiplying the integer, rather than adding up
        // steps, keeps rounding errors from growing along the way.
        const double value = i * 0.0005;
        ASSERT_EQ (fixedDecimals (value, 1).toStdString(), printed ("%.1f", value)) << value;
        ASSERT_EQ (shortestGeneral (value).toStdString(), printed ("%g", value)) << value;
    }
}

} // namespace
} // namespace aurvel
