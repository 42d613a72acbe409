#include <StatusLine.h>

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
Pick pickWith (const char* name, float push, double landed)
{
    Pick p;
    p.name = name;
    p.values[pPush] = push;
    p.landedLufs = landed;
    return p;
}

TEST (StatusLine, PickReportsReadAsDesigned)
{
    const struct
    {
        double heard;
        int index, count;
        const char* name;
        float push;
        double landed;
        const char* expected;
    } cases[] = {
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

} // namespace
} // namespace aurvel
